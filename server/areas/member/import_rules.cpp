/*
 * Checks and converts the rows of a member import sheet. header_matches compares the first row
 * with the template columns. parse_import_row then reads each later row column by column: it trims
 * cells, rejects control characters and over-long text, and turns numeric cells, dates, balances
 * and the count-card text into an ImportRow. Otherwise it answers the reason from the first column
 * that fails. plain_decimal and excel_serial_date turn the number text a workbook stores into
 * plain digits and calendar dates, and are also called on their own.
 */
#include "areas/member/import_rules.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <set>

#include "core/fields.hpp"
#include "core/money.hpp"
#include "core/validate.hpp"

namespace korva::server::member {
namespace {

// Positions of the template columns within a row's cells.
enum Column : std::size_t {
  kName,
  kMobile,
  kGender,
  kNumber,
  kGrade,
  kBirthday,
  kBalance,
  kCounts,
  kRemark
};

// Columns past the end of a short row read as one shared empty cell, so missing trailing cells
// behave as blank.
const XlsxCell& cell(const XlsxRow& row, std::size_t column) {
  static const XlsxCell empty;
  return column < row.cells.size() ? row.cells[column] : empty;
}

// Trims ASCII white space and ideographic spaces (U+3000) at both ends.
std::string trim_cell(std::string_view text) {
  constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";
  std::string out = trim(text);
  bool changed = true;
  // This repeats because the two kinds of space may alternate. For an ASCII space, an ideographic
  // space, another ASCII space and then a, each pass strips one layer until only a is left.
  while (changed) {
    changed = false;
    if (out.starts_with(kIdeographicSpace)) {
      out = trim(std::string_view(out).substr(kIdeographicSpace.size()));
      changed = true;
    }
    if (out.ends_with(kIdeographicSpace)) {
      out = trim(std::string_view(out).substr(0, out.size() - kIdeographicSpace.size()));
      changed = true;
    }
  }
  return out;
}

bool has_control(std::string_view text, bool multiline) {
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    // DEL and every C0 control count; multiline text may keep line feed, carriage return and tab.
    if (u == 0x7F) return true;
    if (u < 0x20 && !(multiline && (c == '\n' || c == '\r' || c == '\t'))) return true;
  }
  return false;
}

// The text of a cell for a text column: a numeric cell reads as its plain digits.
std::string text_of(const XlsxCell& c) {
  // A numeric cell stored as 1.3812345678E10 reads as 13812345678. Number text that plain_decimal
  // rejects falls back to the trimmed stored text.
  if (c.number) {
    if (auto plain = plain_decimal(c.text)) return *plain;
  }
  return trim_cell(c.text);
}

std::optional<std::string> checked_text(const XlsxCell& c, std::string_view label,
                                        std::size_t max_chars, bool multiline,
                                        std::string& reason) {
  auto text = text_of(c);
  // Control characters are checked before length, so a cell with both faults reports the
  // control-character reason.
  if (has_control(text, multiline)) {
    reason = std::string(label) + "含有不可见字符";
    return std::nullopt;
  }
  if (utf8_length(text) > max_chars) {
    reason = std::string(label) + "最多 " + std::to_string(max_chars) + " 个字";
    return std::nullopt;
  }
  return text;
}

std::optional<std::int64_t> parse_count(std::string_view text) {
  std::int64_t value = 0;
  const auto* end = text.data() + text.size();
  // The whole text must parse, with at most a leading minus: +3, 3 with a leading space, and 3x
  // all fail. Range checks are left to callers.
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// "2024/5/1", "2024-05-01" -> "2024-05-01".
std::optional<std::string> normalised_date(std::string_view text) {
  int parts[3] = {0, 0, 0};
  std::size_t part = 0;
  std::size_t digits = 0;
  // The year takes up to four digits, and month and day up to two. The separators -, / and . may
  // be mixed, so 2024.5/1 also reads as 2024-05-01.
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      parts[part] = parts[part] * 10 + (c - '0');
      if (++digits > (part == 0 ? 4u : 2u)) return std::nullopt;
    } else if ((c == '-' || c == '/' || c == '.') && part < 2 && digits > 0) {
      ++part;
      digits = 0;
    } else {
      return std::nullopt;
    }
  }
  // Requires exactly three non-empty parts and a four-digit year; empty text fails here with part
  // still 0.
  if (part != 2 || digits == 0 || parts[0] < 1000) return std::nullopt;
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", parts[0], parts[1], parts[2]);
  std::string date(buffer);
  // The padded text goes to valid_date, and a refusal there makes the whole date fail.
  if (!valid_date(date)) return std::nullopt;
  return date;
}

// Splits at any of the separators (each given as UTF-8 text).
std::vector<std::string> split_any(std::string_view text,
                                   std::initializer_list<std::string_view> separators) {
  std::vector<std::string> out;
  std::size_t start = 0;
  std::size_t at = 0;
  // Byte matching is enough for the full-width separators, since an ASCII byte never occurs inside
  // a multi-byte UTF-8 sequence. Adjacent separators give empty pieces: a;;b yields a, empty, b.
  while (at < text.size()) {
    bool matched = false;
    for (const auto separator : separators) {
      if (text.substr(at, separator.size()) == separator) {
        out.emplace_back(text.substr(start, at - start));
        at += separator.size();
        start = at;
        matched = true;
        break;
      }
    }
    if (!matched) ++at;
  }
  out.emplace_back(text.substr(start));
  return out;
}

constexpr const char* kCountsFormat = "次卡项目及次数格式有误，应为「洗车:3;打蜡:2」";

std::optional<std::vector<CardCount>> parse_counts(std::string_view text, std::string& reason) {
  std::vector<CardCount> counts;
  std::set<std::string> seen;
  // For example, 洗车:3；打蜡:2 gives 洗车 with 3 and 打蜡 with 2. Empty pieces, as from a trailing
  // semicolon, are skipped.
  for (const auto& piece : split_any(text, {";", "；"})) {
    const auto entry = trim_cell(piece);
    if (entry.empty()) continue;
    const auto halves = split_any(entry, {":", "："});
    // Each entry needs exactly one colon, ASCII or full-width, so 洗车:3:1 fails.
    if (halves.size() != 2) {
      reason = kCountsFormat;
      return std::nullopt;
    }
    auto item = trim_cell(halves[0]);
    const auto count_text = trim_cell(halves[1]);
    if (item.empty() || count_text.empty()) {
      reason = kCountsFormat;
      return std::nullopt;
    }
    if (utf8_length(item) > kImportItemChars) {
      reason = "次卡项目名称最多 " + std::to_string(kImportItemChars) + " 个字";
      return std::nullopt;
    }
    const auto count = parse_count(count_text);
    if (!count || *count < 1 || *count > kImportMaxCount) {
      reason =
          "次卡项目「" + item + "」的次数应为 1 到 " + std::to_string(kImportMaxCount) + " 的整数";
      return std::nullopt;
    }
    // Names are compared after trimming, so 洗车 with or without surrounding spaces counts as the
    // same item.
    if (!seen.insert(item).second) {
      reason = "次卡项目「" + item + "」重复填写";
      return std::nullopt;
    }
    counts.push_back({std::move(item), *count});
  }
  // If every piece was empty, the answer is an empty list, not a failure.
  return counts;
}

std::optional<std::int64_t> parse_balance(const XlsxCell& c) {
  // Numeric cells go through plain_decimal first, so an exponent form such as 1E2 reaches
  // parse_yuan as 100.
  const auto text =
      c.number ? plain_decimal(c.text) : std::optional<std::string>(trim_cell(c.text));
  if (!text) return std::nullopt;
  if (auto cents = parse_yuan(*text)) return cents;
  // A computed cell may carry binary noise (100.49999999999999): take it when it is within
  // a millionth of a cent of a whole cent.
  if (!c.number) return std::nullopt;
  // Only numeric cells get this second try; text cells must satisfy parse_yuan.
  char* end = nullptr;
  const double value = std::strtod(text->c_str(), &end);
  // The 1e13 bound keeps the value far inside the int64 range after multiplying by 100.
  if (end == nullptr || *end != '\0' || !std::isfinite(value) || std::fabs(value) > 1e13)
    return std::nullopt;
  const double cents = value * 100.0;
  const double rounded = std::round(cents);
  // 100.49999999999999 gives cents of about 10049.999999999998, within 1e-6 of 10050, so 10050 is
  // answered. 100.123 is 0.3 cents off a whole cent and fails.
  if (std::fabs(cents - rounded) > 1e-6) return std::nullopt;
  return static_cast<std::int64_t>(rounded);
}

}  // namespace

bool header_matches(const XlsxRow& row) {
  for (std::size_t i = 0; i < kImportColumns.size(); ++i) {
    if (trim_cell(cell(row, i).text) != kImportColumns[i]) return false;
  }
  // Extra cells after the template columns are allowed only when blank after trimming.
  for (std::size_t i = kImportColumns.size(); i < row.cells.size(); ++i) {
    if (!trim_cell(row.cells[i].text).empty()) return false;
  }
  return true;
}

std::optional<std::string> plain_decimal(std::string_view text) {
  // Examples: 1.5E-3 gives 0.0015, 12e2 gives 1200, 007.50 gives 7.5, and -0.0 gives 0.
  std::string_view s = text;
  bool negative = false;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  std::string digits;
  long long point = -1;  // digits before the decimal point
  std::size_t at = 0;
  // A second point, any other character, or no digits at all makes the text fail.
  for (; at < s.size() && s[at] != 'e' && s[at] != 'E'; ++at) {
    if (s[at] >= '0' && s[at] <= '9') {
      digits += s[at];
    } else if (s[at] == '.' && point < 0) {
      point = static_cast<long long>(digits.size());
    } else {
      return std::nullopt;
    }
  }
  // With at most 40 digits and an exponent within ±40, point stays between -40 and 80, so the
  // padding below yields at most 81 digits.
  if (digits.empty() || digits.size() > 40) return std::nullopt;
  if (point < 0) point = static_cast<long long>(digits.size());
  if (at < s.size()) {
    auto exponent_text = s.substr(at + 1);
    if (!exponent_text.empty() && exponent_text.front() == '+') exponent_text.remove_prefix(1);
    int exponent = 0;
    const auto* end = exponent_text.data() + exponent_text.size();
    const auto [ptr, ec] = std::from_chars(exponent_text.data(), end, exponent);
    if (exponent_text.empty() || ec != std::errc() || ptr != end || exponent < -40 ||
        exponent > 40) {
      return std::nullopt;
    }
    point += exponent;
  }
  // Place the point: pad with zeros on either side as needed.
  if (point <= 0) {
    // For 1.5E-3, point is 1 - 3 = -2, so three zeros go in front (00015) and the point sits after
    // the first, splitting into 0 and 0015.
    digits.insert(0, static_cast<std::size_t>(1 - point), '0');
    point = 1;
  }
  if (point > static_cast<long long>(digits.size()))
    digits.append(static_cast<std::size_t>(point) - digits.size(), '0');
  std::string whole = digits.substr(0, static_cast<std::size_t>(point));
  std::string fraction = digits.substr(static_cast<std::size_t>(point));
  // Leading zeros go, but one digit always stays, so a whole part of 000 becomes 0.
  whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size() - 1));
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  std::string out = whole;
  if (!fraction.empty()) out += "." + fraction;
  // A value that rounds to zero, such as -0.000, prints as 0 without a sign.
  if (negative && out != "0") out.insert(0, "-");
  return out;
}

std::optional<std::string> excel_serial_date(std::string_view number_text) {
  const auto plain = plain_decimal(number_text);
  // Negative serials are refused; taking the whole part drops any fraction of a day.
  if (!plain || plain->starts_with('-')) return std::nullopt;
  const auto whole = plain->substr(0, plain->find('.'));
  const auto serial = parse_count(whole);
  // Serial 59 maps to 1900-02-28 and 61 to 1900-03-01, so 60 would be the day that never was and
  // is refused.
  if (!serial || *serial < 1 || *serial > 2'958'465 || *serial == 60) return std::nullopt;
  // Excel counts 1900-02-29, which never was: serials before it are one day earlier.
  const std::int64_t days_from_epoch = *serial - (*serial < 60 ? 25568 : 25569);
  // Civil date of days since 1970-01-01 (H. Hinnant's algorithm).
  const std::int64_t z = days_from_epoch + 719468;
  // Example: serial 45413 is 45413 - 25569 = 19844 days after 1970-01-01, which the steps below
  // turn into 2024-05-01.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  // mp counts months from March, so mp 10 and 11 are January and February, and the year line adds
  // one for them.
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  char buffer[64];  // room for any three 64-bit fields, so the compiler sees no truncation
  std::snprintf(buffer, sizeof buffer, "%04lld-%02lld-%02lld", static_cast<long long>(year),
                static_cast<long long>(month), static_cast<long long>(day));
  return std::string(buffer);
}

// Columns are checked in template order and the first failure is the answer, so a row with a bad
// name and a bad mobile reports only the name.
std::variant<ImportRow, std::string> parse_import_row(const XlsxRow& row) {
  ImportRow out;
  out.row = row.number;
  std::string reason;

  auto name = checked_text(cell(row, kName), "姓名", kImportNameChars, false, reason);
  if (!name) return reason;
  if (name->empty()) return std::string("姓名不能为空");
  out.name = std::move(*name);

  std::string mobile = text_of(cell(row, kMobile));
  // Spaces and hyphens are dropped before the check, so 138-1234-5678 is checked as 13812345678.
  std::erase_if(mobile, [](char c) { return c == ' ' || c == '-'; });
  if (mobile.empty()) return std::string("手机号不能为空");
  if (!is_mobile(mobile)) return std::string("手机号格式有误，应为 11 位大陆手机号");
  out.mobile = std::move(mobile);

  // 男 is stored as 1 and 女 as 2; a blank cell leaves the gender as ImportRow starts it.
  const auto gender = trim_cell(cell(row, kGender).text);
  if (gender == "男") {
    out.gender = 1;
  } else if (gender == "女") {
    out.gender = 2;
  } else if (!gender.empty()) {
    return std::string("性别只能填写男或女");
  }

  auto number =
      checked_text(cell(row, kNumber), "会员卡号/车牌号", kImportNumberChars, false, reason);
  if (!number) return reason;
  out.number = std::move(*number);

  // The grade text is capped at 10 characters, the same cap read_grade puts on a grade name.
  auto grade = checked_text(cell(row, kGrade), "等级", 10, false, reason);
  if (!grade) return reason;
  out.grade = std::move(*grade);

  const auto& birthday = cell(row, kBirthday);
  if (!birthday.text.empty()) {
    // Numeric birthday cells are read as Excel serials, and text cells must look like 2024-05-01
    // or 2024/5/1.
    const auto date = birthday.number ? excel_serial_date(birthday.text)
                                      : normalised_date(trim_cell(birthday.text));
    if (!date) return std::string("生日格式有误，应为 YYYY-MM-DD");
    out.birthday = *date;
  }

  const auto& balance = cell(row, kBalance);
  // A cell that is blank after trimming means no balance. Otherwise parse_balance gives cents, and
  // negative and oversized values get their own reasons.
  if (!trim_cell(balance.text).empty()) {
    const auto cents = parse_balance(balance);
    if (!cents) return std::string("余额格式有误，应为数字（最多两位小数）");
    if (*cents < 0) return std::string("余额不能为负数");
    if (*cents > kImportMaxBalanceCents) return std::string("余额过大");
    out.balance_cents = *cents;
  }

  const auto counts_text = trim_cell(cell(row, kCounts).text);
  if (!counts_text.empty()) {
    // The counts text is checked as single-line, so tabs and line breaks count as control
    // characters here.
    if (has_control(counts_text, false)) return std::string("次卡项目及次数含有不可见字符");
    auto counts = parse_counts(counts_text, reason);
    if (!counts) return reason;
    out.counts = std::move(*counts);
  }

  // Only the remark may span several lines.
  auto remark = checked_text(cell(row, kRemark), "备注", kImportRemarkChars, true, reason);
  if (!remark) return reason;
  out.remark = std::move(*remark);
  return out;
}

}  // namespace korva::server::member
