/*
 * Validates handler input held as a JSON object: each accessor looks up a key, treats absent or
 * null as missing, checks type, range and text rules, and throws ApiError(kInvalid) with a message
 * naming the field by its full path. Nested objects and arrays of objects become child Fields
 * whose path prefix, such as "items[0].", keeps those messages precise. Integers, flags, money and
 * discounts accept JSON values and strings alike, since query and multipart input arrives as text.
 * Helpers at the end check UTF-8, count characters, trim whitespace and validate calendar dates.
 */
#include "core/fields.hpp"

#include <charconv>
#include <cmath>

#include "core/api_error.hpp"
#include "core/money.hpp"
#include "core/validate.hpp"

namespace korva::server {
namespace {

std::string label_of(const Fields& fields, std::string_view key, std::string_view label) {
  // A rule's label replaces the generated name; the trailing space in the default joins it to the
  // message text that follows.
  if (!label.empty()) return std::string(label);
  return "参数 " + fields.name_of(key) + " ";
}

std::optional<std::int64_t> integral_of(const nlohmann::json& value) {
  if (value.is_number_integer()) {
    if (value.is_number_unsigned()) {
      const auto u = value.get<std::uint64_t>();
      // Unsigned values above the int64 maximum are refused rather than wrapped to negatives.
      if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return std::nullopt;
      return static_cast<std::int64_t>(u);
    }
    return value.get<std::int64_t>();
  }
  if (value.is_number_float()) {
    const double d = value.get<double>();
    // A float counts only if it is finite and whole and at most 9e15 in size, below 2^53 where
    // doubles stop holding every integer exactly: 3.0 gives 3, 3.5 and 1e20 give nullopt.
    if (!std::isfinite(d) || std::floor(d) != d || std::fabs(d) > 9.0e15) return std::nullopt;
    return static_cast<std::int64_t>(d);
  }
  if (value.is_string()) {
    const auto& s = value.get_ref<const std::string&>();
    std::int64_t out = 0;
    const auto* end = s.data() + s.size();
    const auto [ptr, ec] = std::from_chars(s.data(), end, out);
    // from_chars must consume the whole string: "12a", "" and "+5" are refused.
    if (ec != std::errc() || ptr != end || s.empty()) return std::nullopt;
    return out;
  }
  return std::nullopt;
}

bool blank_string(const nlohmann::json& value) {
  // A blank string reads as absent for integer, flag, money and discount, which lets empty form
  // inputs mean "not given".
  return value.is_string() && trim(value.get_ref<const std::string&>()).empty();
}

void check_text(const std::string& text, const std::string& who, const TextRule& rule) {
  if (!valid_utf8(text)) throw invalid(who + "不是有效的 UTF-8 文本");
  for (const unsigned char c : text) {
    if (c == 0 || c == 0x7f ||
        (c < 0x20 && !(rule.multiline && (c == '\n' || c == '\r' || c == '\t')))) {
      throw invalid(who + "含有不允许的控制字符");
    }
  }
  // Counted in characters, not bytes: "中文" is 6 bytes but 2 characters.
  if (utf8_length(text) > rule.max_chars) {
    throw invalid(who + "最多 " + std::to_string(rule.max_chars) + " 个字符");
  }
}

}  // namespace

Fields::Fields(nlohmann::json object, std::string path)
    : object_(std::move(object)), path_(std::move(path)) {
  // A child Fields built by object() or objects() reports its own path, e.g. "参数 address. 应为 JSON
  // 对象".
  if (!object_.is_object())
    throw invalid("参数 " + (path_.empty() ? std::string("请求内容") : path_) + " 应为 JSON 对象");
}

// path_ already ends in "." or is empty, so nested keys read like "items[0].price".
std::string Fields::name_of(std::string_view key) const { return path_ + std::string(key); }

const nlohmann::json* Fields::find(std::string_view key) const {
  const auto it = object_.find(key);
  // Explicit null means the same as a missing key for every accessor.
  if (it == object_.end() || it->is_null()) return nullptr;
  return &*it;
}

bool Fields::has(std::string_view key) const { return find(key) != nullptr; }

std::optional<std::string> Fields::text(std::string_view key, TextRule rule) const {
  const auto* value = find(key);
  if (value == nullptr) return std::nullopt;
  const std::string who = label_of(*this, key, rule.label);
  if (!value->is_string()) throw invalid("参数 " + name_of(key) + " 应为文本");
  // Trimming happens before the checks, so the length limit applies to the trimmed text.
  std::string text =
      rule.trim ? trim(value->get_ref<const std::string&>()) : value->get_ref<const std::string&>();
  check_text(text, who, rule);
  return text;
}

std::string Fields::required_text(std::string_view key, TextRule rule) const {
  auto value = text(key, rule);
  // Whitespace-only text counts as empty even when the rule leaves text untrimmed.
  if (!value || trim(*value).empty()) throw invalid(label_of(*this, key, rule.label) + "不能为空");
  return std::move(*value);
}

std::optional<std::int64_t> Fields::integer(std::string_view key, IntRule rule) const {
  const auto* value = find(key);
  if (value == nullptr || blank_string(*value)) return std::nullopt;
  // Strings are trimmed first, so " 42 " is read as 42.
  const auto number = integral_of(
      value->is_string() ? nlohmann::json(trim(value->get_ref<const std::string&>())) : *value);
  if (!number) throw invalid("参数 " + name_of(key) + " 应为整数");
  if (*number < rule.min || *number > rule.max) {
    const std::string who = label_of(*this, key, rule.label);
    // When no upper bound was given, the message names only the minimum.
    if (rule.max == std::numeric_limits<std::int64_t>::max()) {
      throw invalid(who + "不能小于 " + std::to_string(rule.min));
    }
    throw invalid(who + "应在 " + std::to_string(rule.min) + " 到 " + std::to_string(rule.max) +
                  " 之间");
  }
  return number;
}

std::int64_t Fields::required_integer(std::string_view key, IntRule rule) const {
  const auto value = integer(key, rule);
  if (!value) throw invalid(label_of(*this, key, rule.label) + "不能为空");
  return *value;
}

std::optional<std::int64_t> Fields::id(std::string_view key, std::string_view label) const {
  // IDs are positive: 0 or a negative number is refused.
  return integer(key, IntRule{.min = 1, .label = label});
}

std::int64_t Fields::required_id(std::string_view key, std::string_view label) const {
  return required_integer(key, IntRule{.min = 1, .label = label});
}

std::optional<bool> Fields::flag(std::string_view key) const {
  const auto* value = find(key);
  if (value == nullptr || blank_string(*value)) return std::nullopt;
  if (value->is_boolean()) return value->get<bool>();
  if (value->is_string()) {
    const auto s = trim(value->get_ref<const std::string&>());
    // Only these four spellings are accepted; "yes" or "2" fall through to the error.
    if (s == "1" || s == "true") return true;
    if (s == "0" || s == "false") return false;
  } else if (const auto n = integral_of(*value); n && (*n == 0 || *n == 1)) {
    return *n == 1;
  }
  throw invalid("参数 " + name_of(key) + " 应为 0 或 1");
}

std::optional<std::int64_t> Fields::money(std::string_view key, MoneyRule rule) const {
  const auto* value = find(key);
  if (value == nullptr || blank_string(*value)) return std::nullopt;
  std::optional<std::int64_t> cents;
  if (value->is_string()) {
    cents = parse_yuan(trim(value->get_ref<const std::string&>()));
  } else if (value->is_number()) {
    // The parser kept the number's value; its shortest decimal form is what the client wrote.
    cents = parse_yuan(value->dump());
  }
  const std::string who = label_of(*this, key, rule.label);
  if (!cents) throw invalid("参数 " + name_of(key) + " 应为金额（元，最多两位小数）");
  if (*cents < rule.min_cents) throw invalid(who + "不能小于 " + yuan_text(rule.min_cents));
  // Bounds are in cents and reported in yuan through yuan_text.
  if (*cents > rule.max_cents) throw invalid(who + "不能大于 " + yuan_text(rule.max_cents));
  return cents;
}

std::optional<std::int64_t> Fields::discount(std::string_view key) const {
  const auto* value = find(key);
  if (value == nullptr || blank_string(*value)) return std::nullopt;
  std::optional<std::int64_t> per_mille;
  if (value->is_string()) {
    per_mille = parse_discount(trim(value->get_ref<const std::string&>()));
  } else if (value->is_number()) {
    // As with money, a numeric discount is read from its dumped text, so both forms parse alike.
    per_mille = parse_discount(value->dump());
  }
  if (!per_mille) throw invalid("参数 " + name_of(key) + " 应为折扣（0 到 10 折，最多两位小数）");
  return per_mille;
}

namespace {

constexpr std::size_t kUrlChars = 500;

}  // namespace

std::string Fields::image_url(std::string_view key, std::string_view label) const {
  auto url = text(key, TextRule{.max_chars = kUrlChars, .label = label}).value_or("");
  // An empty string is returned as is, meaning no image; anything else must pass is_link_url.
  if (!url.empty() && !is_link_url(url))
    throw invalid(std::string(label) + "应为 http(s) 图片地址");
  return url;
}

std::vector<std::string> Fields::image_urls(std::string_view key, std::size_t max,
                                            std::string_view label) const {
  const auto* value = find(key);
  if (value == nullptr || value->is_null()) return {};
  if (!value->is_array()) throw invalid("参数 " + name_of(key) + " 应为数组");
  if (value->size() > max)
    throw invalid(std::string(label) + "最多 " + std::to_string(max) + " 张");
  nlohmann::json urls = nlohmann::json::array();
  for (const auto& element : *value) {
    // An element may be an object with a "url" member or the URL itself; objects without "url"
    // fail the text check below.
    urls.push_back(element.is_object() && element.contains("url") ? element["url"] : element);
  }
  const std::string name(key);
  // The collected URLs are wrapped in a one-key Fields with the same path so text_list applies its
  // checks and error names.
  const Fields flat(nlohmann::json{{name, std::move(urls)}}, path_);
  auto list = flat.text_list(name, ListRule{.max_items = max, .label = label},
                             TextRule{.max_chars = kUrlChars, .label = label});
  std::vector<std::string> out;
  for (auto& url : list.value_or(std::vector<std::string>{})) {
    // Blank entries are dropped after checking, so the result may hold fewer items than sent.
    if (url.empty()) continue;
    if (!is_link_url(url)) throw invalid(std::string(label) + "应为 http(s) 图片地址");
    out.push_back(std::move(url));
  }
  return out;
}

std::optional<std::vector<std::string>> Fields::text_list(std::string_view key, ListRule list,
                                                          TextRule item) const {
  const auto* value = find(key);
  if (value == nullptr) return std::nullopt;
  if (!value->is_array()) throw invalid("参数 " + name_of(key) + " 应为数组");
  const std::string who = label_of(*this, key, list.label);
  if (value->size() > list.max_items) {
    throw invalid(who + "最多 " + std::to_string(list.max_items) + " 项");
  }
  std::vector<std::string> out;
  out.reserve(value->size());
  for (std::size_t i = 0; i < value->size(); ++i) {
    const auto& element = (*value)[i];
    // Element names carry their index ("tags[2]"), so the error points at the offending item.
    const std::string name = name_of(key) + "[" + std::to_string(i) + "]";
    if (!element.is_string()) throw invalid("参数 " + name + " 应为文本");
    std::string text = item.trim ? trim(element.get_ref<const std::string&>())
                                 : element.get_ref<const std::string&>();
    check_text(text, item.label.empty() ? "参数 " + name + " " : std::string(item.label), item);
    out.push_back(std::move(text));
  }
  return out;
}

std::optional<std::vector<std::int64_t>> Fields::integer_list(std::string_view key, ListRule list,
                                                              IntRule item) const {
  const auto* value = find(key);
  if (value == nullptr) return std::nullopt;
  if (!value->is_array()) throw invalid("参数 " + name_of(key) + " 应为数组");
  if (value->size() > list.max_items) {
    throw invalid(label_of(*this, key, list.label) + "最多 " + std::to_string(list.max_items) +
                  " 项");
  }
  std::vector<std::int64_t> out;
  out.reserve(value->size());
  for (std::size_t i = 0; i < value->size(); ++i) {
    const auto number = integral_of((*value)[i]);
    const std::string name = name_of(key) + "[" + std::to_string(i) + "]";
    if (!number) throw invalid("参数 " + name + " 应为整数");
    // Range errors of an item name the item but not its bounds.
    if (*number < item.min || *number > item.max) throw invalid("参数 " + name + " 超出范围");
    out.push_back(*number);
  }
  return out;
}

std::optional<std::string> Fields::date(std::string_view key, std::string_view label) const {
  auto value = text(key, TextRule{.max_chars = 10, .label = label});
  // An empty string reads as no date, the same as a missing key.
  if (!value || value->empty()) return std::nullopt;
  if (!valid_date(*value)) throw invalid("参数 " + name_of(key) + " 应为日期（YYYY-MM-DD）");
  return value;
}

std::optional<std::pair<std::string, std::string>> Fields::date_range(
    std::string_view key, std::string_view label) const {
  const auto* value = find(key);
  if (value == nullptr) return std::nullopt;
  // An empty array means no range was chosen and is not an error.
  if (value->is_array() && value->empty()) return std::nullopt;
  const std::string message = "参数 " + name_of(key) + " 应为两个日期（YYYY-MM-DD）";
  if (!value->is_array() || value->size() != 2) throw invalid(message);
  std::pair<std::string, std::string> range;
  for (int i = 0; i < 2; ++i) {
    const auto& element = (*value)[static_cast<std::size_t>(i)];
    if (!element.is_string()) throw invalid(message);
    // Accept "YYYY-MM-DD" and "YYYY-MM-DD HH:mm:ss"; keep the date.
    const auto& s = element.get_ref<const std::string&>();
    const std::string day = s.substr(0, 10);
    // The time part of a 19-character value is dropped; only its length is looked at.
    if (!valid_date(day) || (s.size() != 10 && s.size() != 19)) throw invalid(message);
    (i == 0 ? range.first : range.second) = day;
  }
  // Zero-padded YYYY-MM-DD strings sort like the dates they name, so string comparison orders
  // them.
  if (range.first > range.second) {
    throw invalid((label.empty() ? "参数 " + name_of(key) + " " : std::string(label)) +
                  "的开始日期晚于结束日期");
  }
  return range;
}

std::optional<Fields> Fields::object(std::string_view key) const {
  const auto* value = find(key);
  if (value == nullptr) return std::nullopt;
  if (!value->is_object()) throw invalid("参数 " + name_of(key) + " 应为对象");
  // The child's path ends in ".", so its errors read "参数 key.sub ...".
  return Fields(*value, name_of(key) + ".");
}

std::optional<std::vector<Fields>> Fields::objects(std::string_view key, ListRule list) const {
  const auto* value = find(key);
  if (value == nullptr) return std::nullopt;
  if (!value->is_array()) throw invalid("参数 " + name_of(key) + " 应为数组");
  if (value->size() > list.max_items) {
    throw invalid(label_of(*this, key, list.label) + "最多 " + std::to_string(list.max_items) +
                  " 项");
  }
  std::vector<Fields> out;
  out.reserve(value->size());
  for (std::size_t i = 0; i < value->size(); ++i) {
    const std::string name = name_of(key) + "[" + std::to_string(i) + "]";
    if (!(*value)[i].is_object()) throw invalid("参数 " + name + " 应为对象");
    out.emplace_back((*value)[i], name + ".");
  }
  return out;
}

bool valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t extra = 0;
    std::uint32_t code = 0;
    if (c < 0x80) {
      ++i;
      continue;
    }
    if ((c & 0xe0) == 0xc0) {
      extra = 1;
      code = c & 0x1f;
    } else if ((c & 0xf0) == 0xe0) {
      extra = 2;
      code = c & 0x0f;
    } else if ((c & 0xf8) == 0xf0) {
      extra = 3;
      code = c & 0x07;
    } else {
      // A byte of the form 10xxxxxx without a lead byte, or a lead byte for 5 or 6 bytes, ends the
      // check.
      return false;
    }
    // A sequence cut off by the end of the text is refused: i + extra must still be inside the
    // text.
    if (i + extra >= text.size()) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xc0) != 0x80) return false;
      code = (code << 6) | (next & 0x3f);
    }
    static constexpr std::uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    // Refuses overlong forms (C0 80 decodes to 0, below the 0x80 minimum for two bytes), surrogate
    // code points and values above U+10FFFF.
    if (code < kMin[extra] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return false;
    i += extra + 1;
  }
  return true;
}

std::size_t utf8_length(std::string_view text) {
  std::size_t count = 0;
  for (const unsigned char c : text) {
    // Counts bytes that start a character, skipping continuation bytes; the count is right only
    // for text already passed by valid_utf8.
    if ((c & 0xc0) != 0x80) ++count;
  }
  return count;
}

std::string trim(std::string_view text) {
  const auto* spaces = " \t\r\n\f\v";
  const auto begin = text.find_first_not_of(spaces);
  // Text made only of whitespace trims to an empty string.
  if (begin == std::string_view::npos) return {};
  const auto end = text.find_last_not_of(spaces);
  return std::string(text.substr(begin, end - begin + 1));
}

bool valid_date(std::string_view s) {
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
  for (const std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (s[i] < '0' || s[i] > '9') return false;
  }
  const int year = (s[0] - '0') * 1000 + (s[1] - '0') * 100 + (s[2] - '0') * 10 + (s[3] - '0');
  const int month = (s[5] - '0') * 10 + (s[6] - '0');
  const int day = (s[8] - '0') * 10 + (s[9] - '0');
  // Only the shape and calendar are checked: years from 1900, months 1–12, and days within the
  // month.
  if (year < 1900 || month < 1 || month > 12 || day < 1) return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Gregorian rule: 2000 is a leap year, 1900 is not, so 29 February passes only in leap years.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  const int limit = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
  return day <= limit;
}

}  // namespace korva::server
