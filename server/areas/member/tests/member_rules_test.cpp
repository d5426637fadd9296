// Pure rules of the member area: search keys, the import's number and date readings and
// its column rules.
#include <gtest/gtest.h>

#include "areas/member/import_rules.hpp"
#include "areas/member/member_json.hpp"
#include "areas/member/member_keys.hpp"

namespace korva::server::member {
namespace {

// Only a to z are raised. Multibyte characters stay unchanged, including non-ASCII letters that
// have case.
TEST(MemberKeys, UpperCasesOnlyAsciiLetters) {
  EXPECT_EQ(upper_ascii("浙a12345b"), "浙A12345B");
  EXPECT_EQ(upper_ascii("ÄäZz"), "ÄäZZ");
}

// reverse_utf8 reverses whole UTF-8 characters, so each multibyte character keeps its own byte
// order.
TEST(MemberKeys, ReversesByCharacter) {
  EXPECT_EQ(reverse_utf8("13800138000"), "00083100831");
  EXPECT_EQ(reverse_utf8("浙A12"), "21A浙");
  EXPECT_EQ(reverse_utf8(""), "");
  // Broken sequences stay byte for byte, nothing is lost.
  const std::string broken = "a\xE6\xB5x\xFF";
  // Reversing twice gives back the input, so even invalid sequences survive a round trip.
  const auto reversed = reverse_utf8(broken);
  EXPECT_EQ(reversed.size(), broken.size());
  EXPECT_EQ(reverse_utf8(reversed), broken);
}

// prefix_range gives a half-open range [low, high). Every string starting with "138" falls inside,
// including one ending in a very high code point. Shorter strings, and strings that differ within
// the prefix, fall outside.
TEST(MemberKeys, PrefixRangeHoldsExactlyTheTextsStartingWithThePrefix) {
  const auto range = prefix_range("138");
  for (const std::string inside : {"138", "1380", "13899999999", "138浙", "138\xF4\x8F\xBF\xBE"}) {
    EXPECT_TRUE(inside >= range.low && inside < range.high) << inside;
  }
  for (const std::string outside : {"137", "139", "13", "2", "1"}) {
    EXPECT_FALSE(outside >= range.low && outside < range.high) << outside;
  }
  // all_digits is false for the empty string.
  EXPECT_TRUE(all_digits("0123"));
  EXPECT_FALSE(all_digits(""));
  EXPECT_FALSE(all_digits("12a"));
}

// A caller allowed to see the mobile gets it whole; anyone else gets four stars. An empty mobile
// stays empty either way.
TEST(MemberMobile, MaskedUnlessTheCallerMaySeeIt) {
  EXPECT_EQ(shown_mobile("13800138000", true), "13800138000");
  EXPECT_EQ(shown_mobile("13800138000", false), "****");
  EXPECT_EQ(shown_mobile("", false), "");  // the list shows "未绑定手机号"
}

// plain_decimal rewrites Excel's number text as a plain decimal. For example, "1.3800138E+10"
// moves the point ten places to give 13800138000. Trailing fraction zeros and leading zeros are
// dropped, and "-0" becomes "0".
TEST(ImportNumbers, PlainDecimalFromExcelNumbers) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"13800138000", "13800138000"},
      {"1.3800138E+10", "13800138000"},
      {"1.3800138e10", "13800138000"},
      {"100.5", "100.5"},
      {"100.50", "100.5"},
      {"0.1", "0.1"},
      {"1E-2", "0.01"},
      {"-3", "-3"},
      {"007", "7"},
      {"0", "0"},
      {"-0", "0"},
      {"12.0", "12"},
  };
  for (const auto& c : cases) {
    const auto plain = plain_decimal(c.in);
    ASSERT_TRUE(plain.has_value()) << c.in;
    EXPECT_EQ(*plain, c.out) << c.in;
  }
  // Refused inputs: empty text, letters, two points, a bare exponent, an out-of-range exponent, a
  // doubled sign, grouping commas and a lone point.
  for (const char* bad : {"", "abc", "1.2.3", "1e", "1e999", "--1", "1,000", "."}) {
    EXPECT_FALSE(plain_decimal(bad).has_value()) << bad;
  }
}

// Serial day numbers become ISO dates. 59 maps to 1900-02-28 and 61 to 1900-03-01, while 60 is
// refused. The fraction in 45000.75 is dropped, and 2958465 is the last serial accepted.
TEST(ImportNumbers, ExcelSerialDates) {
  const struct {
    const char* serial;
    const char* date;
  } cases[] = {{"1", "1900-01-01"},      {"59", "1900-02-28"},    {"61", "1900-03-01"},
               {"25569", "1970-01-01"},  {"32874", "1990-01-01"}, {"45000.75", "2023-03-15"},
               {"2958465", "9999-12-31"}};
  for (const auto& c : cases) {
    const auto date = excel_serial_date(c.serial);
    ASSERT_TRUE(date.has_value()) << c.serial;
    EXPECT_EQ(*date, c.date) << c.serial;
  }
  // 60 is Excel's 1900-02-29, a day that never was.
  for (const char* bad : {"0", "60", "-5", "2958466", "x"})
    EXPECT_FALSE(excel_serial_date(bad).has_value()) << bad;
}

// Builds row number 7 from the given texts, with every cell marked as not numeric.
XlsxRow row_of(std::vector<std::string> texts) {
  XlsxRow row;
  row.number = 7;
  for (auto& text : texts) row.cells.push_back({std::move(text), false});
  return row;
}

// Shows the normalising rules. The name is trimmed, and spaces and hyphens are removed from the
// mobile. "1990/5/1" becomes 1990-05-01 and 100.5 becomes 10050 cents. Full-width colons and
// semicolons are accepted, a trailing semicolon is ignored, and the remark keeps its newline. The
// card number keeps its lower-case letter.
TEST(ImportRows, ReadsEveryColumn) {
  const auto parsed =
      parse_import_row(row_of({" 王小明 ", "138 0013-8000", "男", "浙a10001", "金卡", "1990/5/1",
                               "100.5", "洗车:3；打蜡：2;", "老客户\n常来"}));
  ASSERT_TRUE(std::holds_alternative<ImportRow>(parsed)) << std::get<std::string>(parsed);
  const auto& row = std::get<ImportRow>(parsed);
  EXPECT_EQ(row.row, 7);
  EXPECT_EQ(row.name, "王小明");
  EXPECT_EQ(row.mobile, "13800138000");
  EXPECT_EQ(row.gender, 1);
  EXPECT_EQ(row.number, "浙a10001");
  EXPECT_EQ(row.grade, "金卡");
  EXPECT_EQ(row.birthday, "1990-05-01");
  EXPECT_EQ(row.balance_cents, 10050);
  ASSERT_EQ(row.counts.size(), 2u);
  EXPECT_EQ(row.counts[0].item, "洗车");
  EXPECT_EQ(row.counts[0].count, 3);
  EXPECT_EQ(row.counts[1].item, "打蜡");
  EXPECT_EQ(row.counts[1].count, 2);
  EXPECT_EQ(row.remark, "老客户\n常来");
}

// Missing columns take their defaults: gender 0, no birthday, balance 0 and no counts.
TEST(ImportRows, OnlyNameAndMobileAreRequired) {
  const auto parsed = parse_import_row(row_of({"李小红", "13900000012"}));
  ASSERT_TRUE(std::holds_alternative<ImportRow>(parsed));
  const auto& row = std::get<ImportRow>(parsed);
  EXPECT_EQ(row.gender, 0);
  EXPECT_FALSE(row.birthday.has_value());
  EXPECT_EQ(row.balance_cents, 0);
  EXPECT_TRUE(row.counts.empty());
}

// For cells flagged numeric, the mobile and card number read as digits and 32874 reads as a date.
// 20.499999999999 × 100 is just under 2050, so it rounds to 2050 cents.
TEST(ImportRows, NumericCellsReadAsTheirDigitsAndDates) {
  XlsxRow row;
  row.number = 3;
  row.cells = {{"张三", false},          {"13800138000", true}, {"", false},
               {"123456", true},         {"", false},           {"32874", true},
               {"20.499999999999", true}};
  const auto parsed = parse_import_row(row);
  ASSERT_TRUE(std::holds_alternative<ImportRow>(parsed)) << std::get<std::string>(parsed);
  EXPECT_EQ(std::get<ImportRow>(parsed).mobile, "13800138000");
  EXPECT_EQ(std::get<ImportRow>(parsed).number, "123456");
  EXPECT_EQ(std::get<ImportRow>(parsed).birthday, "1990-01-01");
  EXPECT_EQ(std::get<ImportRow>(parsed).balance_cents, 2050);
}

// Each case breaks one rule and expects its exact reason. Fifty-one characters exceed the name
// limit of 50, and 181 exceed the remark limit of 180. These are counted in characters, although
// each one takes three bytes.
TEST(ImportRows, RefusesEachBrokenRuleWithItsReason) {
  std::string fifty_one;
  for (int i = 0; i < 51; ++i) fifty_one += "名";
  std::string remark;
  for (int i = 0; i < 181; ++i) remark += "注";
  const struct {
    std::vector<std::string> cells;
    const char* reason;
  } cases[] = {
      {{"", "13800138000"}, "姓名不能为空"},
      {{fifty_one, "13800138000"}, "姓名最多 50 个字"},
      {{"甲\x01", "13800138000"}, "姓名含有不可见字符"},
      {{"甲", ""}, "手机号不能为空"},
      {{"甲", "1380013800"}, "手机号格式有误，应为 11 位大陆手机号"},
      {{"甲", "12800138000"}, "手机号格式有误，应为 11 位大陆手机号"},
      {{"甲", "1380013800a"}, "手机号格式有误，应为 11 位大陆手机号"},
      {{"甲", "13800138000", "未知"}, "性别只能填写男或女"},
      {{"甲", "13800138000", "", "123456789012345678901"}, "会员卡号/车牌号最多 20 个字"},
      {{"甲", "13800138000", "", "", "", "1990-13-01"}, "生日格式有误，应为 YYYY-MM-DD"},
      {{"甲", "13800138000", "", "", "", "90-1-1"}, "生日格式有误，应为 YYYY-MM-DD"},
      {{"甲", "13800138000", "", "", "", "", "十元"}, "余额格式有误，应为数字（最多两位小数）"},
      {{"甲", "13800138000", "", "", "", "", "1.234"}, "余额格式有误，应为数字（最多两位小数）"},
      {{"甲", "13800138000", "", "", "", "", "-1"}, "余额不能为负数"},
      {{"甲", "13800138000", "", "", "", "", "", "洗车3"},
       "次卡项目及次数格式有误，应为「洗车:3;打蜡:2」"},
      {{"甲", "13800138000", "", "", "", "", "", "洗车:3:1"},
       "次卡项目及次数格式有误，应为「洗车:3;打蜡:2」"},
      {{"甲", "13800138000", "", "", "", "", "", ":3"},
       "次卡项目及次数格式有误，应为「洗车:3;打蜡:2」"},
      {{"甲", "13800138000", "", "", "", "", "", "洗车:0"},
       "次卡项目「洗车」的次数应为 1 到 99999 的整数"},
      {{"甲", "13800138000", "", "", "", "", "", "洗车:2.5"},
       "次卡项目「洗车」的次数应为 1 到 99999 的整数"},
      {{"甲", "13800138000", "", "", "", "", "", "洗车:100000"},
       "次卡项目「洗车」的次数应为 1 到 99999 的整数"},
      {{"甲", "13800138000", "", "", "", "", "", "洗车:1;洗车:2"}, "次卡项目「洗车」重复填写"},
      {{"甲", "13800138000", "", "", "", "", "", "", remark}, "备注最多 180 个字"},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_import_row(row_of(c.cells));
    // ASSERT makes sure std::get<std::string> on the next line never runs on an ImportRow.
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << c.reason;
    EXPECT_EQ(std::get<std::string>(parsed), c.reason);
  }
}

// The header must equal kImportColumns in order. Spaces around a name and trailing empty cells are
// tolerated; an extra named column, a swapped pair or a missing column is not.
TEST(ImportRows, HeaderMustBeTheTemplatesInOrder) {
  std::vector<std::string> header(kImportColumns.begin(), kImportColumns.end());
  EXPECT_TRUE(header_matches(row_of(header)));
  auto padded = header;
  padded.push_back("");
  padded.front() = " 姓名 ";
  EXPECT_TRUE(header_matches(row_of(padded)));
  auto extra = header;
  extra.push_back("积分");
  EXPECT_FALSE(header_matches(row_of(extra)));
  auto swapped = header;
  std::swap(swapped[0], swapped[1]);
  EXPECT_FALSE(header_matches(row_of(swapped)));
  auto short_header = header;
  short_header.pop_back();
  EXPECT_FALSE(header_matches(row_of(short_header)));
}

}  // namespace
}  // namespace korva::server::member
