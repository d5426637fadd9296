// Reading request keys: absent values, types, limits and the messages that name the key.
#include "core/fields.hpp"

#include <gtest/gtest.h>

#include "core/api_error.hpp"
#include "core/paging.hpp"

namespace korva::server {
namespace {

using nlohmann::json;

// Runs `read` and answers the ApiError message, or "" when nothing was thrown.
template <typename Read>
std::string error_of(Read&& read) {
  // Only ApiError is caught, and any other exception escapes and fails the test. An ApiError whose
  // code is not kInvalid is recorded as a failure, but its message is still returned.
  try {
    read();
  } catch (const ApiError& e) {
    EXPECT_EQ(e.code(), ErrorCode::kInvalid);
    return e.what();
  }
  // An empty string means the read did not throw, which is why success rows in the tables expect
  // "".
  return {};
}

// Null, the empty string and a lone space all read as absent in every typed reader, and has() also
// treats null as absent. The required_ readers turn absence into an error.
TEST(Fields, AbsentNullAndBlankReadAsAbsent) {
  const Fields in(json{{"name", nullptr}, {"count", ""}, {"price", " "}, {"on", ""}, {"day", ""}});
  EXPECT_FALSE(in.text("missing"));
  EXPECT_FALSE(in.text("name"));
  EXPECT_FALSE(in.integer("count"));
  EXPECT_FALSE(in.money("price"));
  EXPECT_FALSE(in.flag("on"));
  EXPECT_FALSE(in.date("day"));
  EXPECT_FALSE(in.has("name"));
  // With a label, the message starts with the label itself rather than the 参数-plus-key form used
  // at the next line.
  EXPECT_EQ(error_of([&] { (void)in.required_text("name", {.label = "店名"}); }), "店名不能为空");
  EXPECT_EQ(error_of([&] { (void)in.required_integer("count"); }), "参数 count 不能为空");
}

// Each reader reports a type mismatch with a message that names the key. A list item adds its
// index in brackets, and a one-element range fails just as a wrong type does.
TEST(Fields, WrongTypesNameTheKey) {
  const Fields in(json{{"name", 12},
                       {"id", "12a"},
                       {"on", 2},
                       {"price", "abc"},
                       {"tags", "x"},
                       {"member", json::array()},
                       {"ids", json::array({1, "x"})},
                       {"range", json::array({"2025-01-01"})}});
  // Each row pairs a description, used only to label failures, with a deferred read and the
  // message it must produce.
  const struct {
    const char* what;
    std::function<void()> read;
    const char* message;
  } cases[] = {
      {"text", [&] { (void)in.text("name"); }, "参数 name 应为文本"},
      {"integer", [&] { (void)in.integer("id"); }, "参数 id 应为整数"},
      {"flag", [&] { (void)in.flag("on"); }, "参数 on 应为 0 或 1"},
      {"money", [&] { (void)in.money("price"); }, "参数 price 应为金额（元，最多两位小数）"},
      {"list", [&] { (void)in.text_list("tags"); }, "参数 tags 应为数组"},
      {"object", [&] { (void)in.object("member"); }, "参数 member 应为对象"},
      {"list item", [&] { (void)in.integer_list("ids"); }, "参数 ids[1] 应为整数"},
      {"range", [&] { (void)in.date_range("range"); }, "参数 range 应为两个日期（YYYY-MM-DD）"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(c.read), c.message) << c.what;
}

TEST(Fields, NestedKeysCarryTheirPath) {
  const Fields in(json{{"member", {{"id", "x"}}}, {"products", json::array({{{"price", true}}})}});
  // A Fields reached through object() or objects() reports a dotted or indexed path, so the child
  // keeps its parent's prefix.
  EXPECT_EQ(error_of([&] { (void)in.object("member")->integer("id"); }), "参数 member.id 应为整数");
  EXPECT_EQ(error_of([&] { (void)(*in.objects("products"))[0].money("price"); }),
            "参数 products[0].price 应为金额（元，最多两位小数）");
}

TEST(Fields, TextIsTrimmedAndCountedInCharacters) {
  const Fields in(
      json{{"name", "  柯沃掌柜  "}, {"long", std::string(31, 'a')}, {"cn", "一二三四五"}});
  EXPECT_EQ(*in.text("name"), "柯沃掌柜");
  // max_chars counts characters, not bytes: five CJK characters take 15 UTF-8 bytes yet pass a
  // limit of 5, and fail a limit of 4 on the next line.
  EXPECT_EQ(*in.text("cn", {.max_chars = 5}), "一二三四五");
  EXPECT_EQ(error_of([&] { (void)in.text("cn", {.max_chars = 4, .label = "店名"}); }),
            "店名最多 4 个字符");
  EXPECT_EQ(error_of([&] { (void)in.text("long", {.max_chars = 30}); }),
            "参数 long 最多 30 个字符");
  // With trim off, the outer spaces stay. Inner spaces are kept in both modes.
  EXPECT_EQ(*Fields(json{{"p", " a b "}}).text("p", {.trim = false}), " a b ");
}

TEST(Fields, ControlCharactersOnlyInMultilineText) {
  // The NUL string is built with an explicit length of 3, because a plain literal would end at the
  // NUL.
  const Fields in(json{{"intro", "第一行\n第二行"}, {"nul", std::string("a\0b", 3)}});
  EXPECT_EQ(error_of([&] { (void)in.text("intro"); }), "参数 intro 含有不允许的控制字符");
  // multiline admits the newline that plain text refuses, but a NUL is still refused at the next
  // check.
  EXPECT_EQ(*in.text("intro", {.multiline = true}), "第一行\n第二行");
  EXPECT_EQ(error_of([&] { (void)in.text("nul", {.multiline = true}); }),
            "参数 nul 含有不允许的控制字符");
}

TEST(Fields, IntegersFromNumbersAndDigitStrings) {
  const Fields in(
      json{{"a", 7}, {"b", "42"}, {"c", 3.0}, {"d", 3.5}, {"e", 1e300}, {"f", -4}, {"g", " 9 "}});
  EXPECT_EQ(*in.integer("a"), 7);
  EXPECT_EQ(*in.integer("b"), 42);
  // A whole-valued double such as 3.0 is accepted. 3.5 is refused, and so is 1e300, which is whole
  // but far outside the int64 range.
  EXPECT_EQ(*in.integer("c"), 3);
  // Digit strings are trimmed before parsing, so " 9 " reads as 9.
  EXPECT_EQ(*in.integer("g"), 9);
  EXPECT_EQ(error_of([&] { (void)in.integer("d"); }), "参数 d 应为整数");
  EXPECT_EQ(error_of([&] { (void)in.integer("e"); }), "参数 e 应为整数");
  // id() puts a minimum of 1 under the given label, so -4 fails.
  EXPECT_EQ(error_of([&] { (void)in.id("f", "门店"); }), "门店不能小于 1");
  EXPECT_EQ(error_of([&] { (void)in.integer("a", {.min = 1, .max = 5}); }),
            "参数 a 应在 1 到 5 之间");
}

TEST(Fields, FlagsAcceptTheUsualSpellings) {
  // The value 2 in the earlier test is refused, so among numbers only 1 and 0 count as flags.
  const Fields in(json{{"a", 1}, {"b", 0}, {"c", true}, {"d", "1"}, {"e", "false"}});
  EXPECT_TRUE(*in.flag("a"));
  EXPECT_FALSE(*in.flag("b"));
  EXPECT_TRUE(*in.flag("c"));
  EXPECT_TRUE(*in.flag("d"));
  EXPECT_FALSE(*in.flag("e"));
}

TEST(Fields, MoneyIsExactCents) {
  // The input is parsed from JSON text, so 19.99 and 0.1 arrive as binary doubles, yet they still
  // come out as exact cents.
  const Fields in(
      json::parse(R"({"a": 19.99, "b": "12.5", "c": 0.1, "d": "1.234", "e": -1, "f": 100})"));
  EXPECT_EQ(*in.money("a"), 1999);
  EXPECT_EQ(*in.money("b"), 1250);
  // 0.1 gives 10 cents, not 9, despite the binary representation of 0.1.
  EXPECT_EQ(*in.money("c"), 10);
  EXPECT_EQ(*in.money("f"), 10000);
  // "1.234" has three decimals and is refused, not rounded.
  EXPECT_EQ(error_of([&] { (void)in.money("d"); }), "参数 d 应为金额（元，最多两位小数）");
  EXPECT_EQ(error_of([&] { (void)in.money("e", {.label = "金额"}); }), "金额不能小于 0.00");
  // The default minimum is 0. min_cents lowers it, so -1 yuan reads as -100 cents.
  EXPECT_EQ(*in.money("e", {.min_cents = -500}), -100);
}

TEST(Fields, DatesAndRanges) {
  const Fields in(json{{"day", "2024-02-29"},
                       {"bad", "2023-02-29"},
                       {"range", json::array({"2025-01-01", "2025-01-31 23:59:59"})},
                       {"backwards", json::array({"2025-02-01", "2025-01-01"})},
                       {"empty", json::array()}});
  EXPECT_EQ(*in.date("day"), "2024-02-29");
  // 2024-02-29 passes and 2023-02-29 fails, so the day is checked against the length of the month
  // in that year.
  EXPECT_EQ(error_of([&] { (void)in.date("bad"); }), "参数 bad 应为日期（YYYY-MM-DD）");
  // The time part of the second element is dropped, leaving only the date.
  EXPECT_EQ(*in.date_range("range"),
            std::make_pair(std::string("2025-01-01"), std::string("2025-01-31")));
  EXPECT_EQ(error_of([&] { (void)in.date_range("backwards"); }),
            "参数 backwards 的开始日期晚于结束日期");
  // An empty array reads as absent, while a one-element array is an error.
  EXPECT_FALSE(in.date_range("empty"));
}

TEST(Fields, ListLimits) {
  const Fields in(json{{"ids", json::array({1, 2, 3})}, {"names", json::array({"a", "b"})}});
  EXPECT_EQ(*in.integer_list("ids"), (std::vector<std::int64_t>{1, 2, 3}));
  // The item limit uses the label in its message, as the other readers do.
  EXPECT_EQ(error_of([&] { (void)in.integer_list("ids", {.max_items = 2, .label = "商品"}); }),
            "商品最多 2 项");
  EXPECT_EQ(*in.text_list("names"), (std::vector<std::string>{"a", "b"}));
}

TEST(Fields, ImageAddresses) {
  const struct {
    json images;
    std::vector<std::string> urls;
    const char* error;
  } cases[] = {
      {nullptr, {}, ""},
      {json::array(), {}, ""},
      {{"https://a.example/1.png", "", "/uploads/2.png", {{"url", "http://b.example/3.png"}}},
       {"https://a.example/1.png", "/uploads/2.png", "http://b.example/3.png"},
       ""},
      {{"javascript:alert(1)"}, {}, "图片应为 http(s) 图片地址"},
      {{"//evil.example/x.png"}, {}, "图片应为 http(s) 图片地址"},
      {{"ftp://a.example/x.png"}, {}, "图片应为 http(s) 图片地址"},
      {{"/a", "/b", "/c", "/d", "/e"}, {}, "图片最多 4 张"},
      {"/a", {}, "参数 images 应为数组"},
      {{12}, {}, "参数 images[0] 应为文本"},
      {{std::string(501, 'a')}, {}, "图片最多 500 个字符"},
  };
  for (const auto& c : cases) {
    const Fields in(json{{"images", c.images}});
    // urls stays empty whenever the read throws, which is why the error rows expect {}.
    std::vector<std::string> urls;
    EXPECT_EQ(error_of([&] { urls = in.image_urls("images", 4, "图片"); }), c.error)
        << c.images.dump();
    EXPECT_EQ(urls, c.urls) << c.images.dump();
  }
  const Fields one(json{{"avatar", "data:image/png;base64,AAAA"}, {"logo", "/uploads/l.png"}});
  // The single-address reader refuses a data: URL under the given label.
  EXPECT_EQ(error_of([&] { (void)one.image_url("avatar", "头像"); }), "头像应为 http(s) 图片地址");
  EXPECT_EQ(one.image_url("logo", "标志"), "/uploads/l.png");
  // A missing key gives "" rather than an error.
  EXPECT_EQ(one.image_url("missing", "标志"), "");
}

TEST(Fields, Paging) {
  // The defaults are page 1 and size 10. The second argument replaces the default size.
  EXPECT_EQ(read_paging(Fields(json::object())).page, 1);
  EXPECT_EQ(read_paging(Fields(json::object())).size, 10);
  EXPECT_EQ(read_paging(Fields(json::object()), 20).size, 20);
  // page accepts a digit string, and pageSize accepts 1000, the top of its range.
  const auto read = read_paging(Fields(json{{"page", "3"}, {"pageSize", 1000}}));
  EXPECT_EQ(read.page, 3);
  EXPECT_EQ(read.size, 1000);
  EXPECT_EQ(error_of([] {
              (void)read_paging(Fields(json{{"pageSize", 1001}}));
            }),
            "每页条数应在 1 到 1000 之间");
  EXPECT_EQ(error_of([] {
              (void)read_paging(Fields(json{{"page", 0}}));
            }),
            "页码应在 1 到 1000000 之间");
  const std::vector<int> rows{4, 5};
  // Each row is mapped through the callback (4→8, 5→10). total and page are echoed from the
  // arguments, and the page size does not appear in the output.
  EXPECT_EQ(page_json(read, 12, rows, [](int row) { return row * 2; }),
            (json{{"list", {8, 10}}, {"total", 12}, {"page", 3}}));
}

TEST(Fields, Utf8Helpers) {
  EXPECT_TRUE(valid_utf8("柯沃 abc"));
  EXPECT_FALSE(valid_utf8("\xc3"));              // cut short
  EXPECT_FALSE(valid_utf8("\xc0\xaf"));          // overlong
  EXPECT_FALSE(valid_utf8("\xed\xa0\x80"));      // surrogate
  EXPECT_FALSE(valid_utf8("\xf4\x90\x80\x80"));  // beyond U+10FFFF
  // utf8_length counts code points: two CJK characters plus "ab" give 4.
  EXPECT_EQ(utf8_length("柯沃ab"), 4u);
  // trim strips tabs and newlines as well as spaces.
  EXPECT_EQ(trim("\t a \n"), "a");
}

}  // namespace
}  // namespace korva::server
