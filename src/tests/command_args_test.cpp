/*
 * Pins the exact error texts CommandArgs produces when decoding bridge arguments as u32, u8
 * arrays, required strings and optional strings. Errors take two shapes. A present but unusable
 * value gives "invalid args `key` for command `name`: " followed by an "invalid type" or "invalid
 * value" detail ending in "expected ...". An absent key gives "command `name` missing required key
 * `key`".
 */
#include "platform/command_args.hpp"

#include <gtest/gtest.h>

namespace korva::platform {
namespace {

using nlohmann::json;

// Only a label: it appears in every expected message.
constexpr const char* kCommand = "print_receipt_silent";

// json::parse throws on malformed text, so every case passed here must be valid JSON.
Result<std::uint32_t> u32_of(const char* args_text, const char* key) {
  const json args = json::parse(args_text);
  return CommandArgs(kCommand, args).u32(key);
}

TEST(CommandArgs, AcceptsUnsigned32BitIntegers) {
  // 4294967295 is the largest u32. The last case shows that unknown keys, even nested ones, are
  // ignored.
  for (const auto& [text, value] : std::vector<std::pair<const char*, std::uint32_t>>{
           {R"({"width":0})", 0U},
           {R"({"width":438})", 438U},
           {R"({"width":4294967295})", 4294967295U},
           {R"({"width":7,"unknown":{"deep":[1]}})", 7U}}) {
    const auto r = u32_of(text, "width");
    ASSERT_TRUE(r) << text << ": " << r.error();
    EXPECT_EQ(*r, value);
  }
}

TEST(CommandArgs, RejectsOtherNumbersNamingKeyAndCommand) {
  // Integers outside 0..4294967295, such as -1 and 4294967296, are "invalid value"; anything that
  // is not an integer is "invalid type". 1e2 parses as a floating-point number, so it is rejected
  // although it equals 100, and is printed as `100.0`. A present null is a type error, not a
  // missing key.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {R"({"heightMm":50.5})",
       "invalid args `heightMm` for command `print_receipt_silent`: invalid type: floating point "
       "`50.5`, expected u32"},
      {R"({"heightMm":-1})",
       "invalid args `heightMm` for command `print_receipt_silent`: invalid value: integer `-1`, "
       "expected u32"},
      {R"({"heightMm":4294967296})",
       "invalid args `heightMm` for command `print_receipt_silent`: invalid value: integer "
       "`4294967296`, expected u32"},
      {R"({"heightMm":"50"})",
       "invalid args `heightMm` for command `print_receipt_silent`: invalid type: string \"50\", "
       "expected u32"},
      {R"({"heightMm":null})",
       "invalid args `heightMm` for command `print_receipt_silent`: invalid type: null, expected "
       "u32"},
      {R"({"heightMm":true})",
       "invalid args `heightMm` for command `print_receipt_silent`: invalid type: boolean `true`, "
       "expected u32"},
      {R"({"heightMm":[1]})",
       "invalid args `heightMm` for command `print_receipt_silent`: invalid type: sequence, "
       "expected u32"},
      {R"({"heightMm":{}})",
       "invalid args `heightMm` for command `print_receipt_silent`: invalid type: map, expected "
       "u32"},
      {R"({"heightMm":1e2})",
       "invalid args `heightMm` for command `print_receipt_silent`: invalid type: floating point "
       "`100.0`, expected u32"},
  };
  for (const auto& [text, message] : cases) {
    const auto r = u32_of(text, "heightMm");
    ASSERT_FALSE(r) << text;
    EXPECT_EQ(r.error(), message);
  }
}

TEST(CommandArgs, MissingKeyNamesCommandAndKey) {
  // Key lookup is case-sensitive, so "HeightMm" does not count as "heightMm". Arguments that are
  // JSON null are treated like an empty object.
  for (const char* text : {"{}", "null", R"({"HeightMm":1})"}) {
    const auto r = u32_of(text, "heightMm");
    ASSERT_FALSE(r) << text;
    EXPECT_EQ(r.error(), "command `print_receipt_silent` missing required key `heightMm`");
  }
}

TEST(CommandArgs, ArgumentsThatAreNotAnObjectAreRejected) {
  // Any non-object other than null gives the invalid-args form. Only the prefix is checked, not
  // the detail.
  for (const char* text : {"[]", "5", R"("x")", "true"}) {
    const auto r = u32_of(text, "width");
    ASSERT_FALSE(r) << text;
    EXPECT_NE(r.error().find("invalid args `width` for command `print_receipt_silent`"),
              std::string::npos)
        << r.error();
  }
}

TEST(CommandArgs, BytesAreIntegersFrom0To255) {
  const json ok = json::parse(R"({"pixels":[0,1,255,128]})");
  const auto bytes = CommandArgs(kCommand, ok).bytes("pixels");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*bytes, (std::vector<std::uint8_t>{0, 1, 255, 128}));

  const json empty = json::parse(R"({"pixels":[]})");
  ASSERT_TRUE(CommandArgs(kCommand, empty).bytes("pixels"));
  EXPECT_TRUE(CommandArgs(kCommand, empty).bytes("pixels")->empty());

  // Each byte must be an integer from 0 to 255, and the failing item is reported with a zero-based
  // index: [0,256] names item 1. A value that is not an array at all, such as a string or a map,
  // fails as a whole with "expected a sequence of u8".
  for (const auto& [text, detail] : std::vector<std::pair<const char*, const char*>>{
           {R"({"pixels":[0,256]})", "invalid value: integer `256`, expected u8 (item 1)"},
           {R"({"pixels":[-1]})", "invalid value: integer `-1`, expected u8 (item 0)"},
           {R"({"pixels":[0,0,1.5]})", "invalid type: floating point `1.5`, expected u8 (item 2)"},
           {R"({"pixels":["1"]})", "invalid type: string \"1\", expected u8 (item 0)"},
           {R"({"pixels":"AAAA"})", "invalid type: string \"AAAA\", expected a sequence of u8"},
           {R"({"pixels":{"0":1}})", "invalid type: map, expected a sequence of u8"}}) {
    const json args = json::parse(text);
    const auto r = CommandArgs(kCommand, args).bytes("pixels");
    ASSERT_FALSE(r) << text;
    EXPECT_EQ(r.error(),
              std::string("invalid args `pixels` for command `print_receipt_silent`: ") + detail);
  }
}

TEST(CommandArgs, OptionalStringMayBeMissingOrNull) {
  const json none = json::parse(R"({})");
  const json null = json::parse(R"({"printerName":null})");
  const json named = json::parse(R"({"printerName":"XP-58"})");
  const json wrong = json::parse(R"({"printerName":58})");
  // A missing key and an explicit null both give nullopt. Any non-string value, including a
  // number, fails.
  EXPECT_EQ(*CommandArgs(kCommand, none).optional_string("printerName"), std::nullopt);
  EXPECT_EQ(*CommandArgs(kCommand, null).optional_string("printerName"), std::nullopt);
  EXPECT_EQ(*CommandArgs(kCommand, named).optional_string("printerName"), "XP-58");
  const auto r = CommandArgs(kCommand, wrong).optional_string("printerName");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(),
            "invalid args `printerName` for command `print_receipt_silent`: invalid type: integer "
            "`58`, expected a string or null");
}

TEST(CommandArgs, RequiredString) {
  const json args = json::parse(R"({"name":"a","n":1})");
  EXPECT_EQ(*CommandArgs("c", args).string("name"), "a");
  // A wrongly typed value and an absent key produce different messages.
  EXPECT_EQ(CommandArgs("c", args).string("n").error(),
            "invalid args `n` for command `c`: invalid type: integer `1`, expected a string");
  EXPECT_EQ(CommandArgs("c", args).string("x").error(), "command `c` missing required key `x`");
}

}  // namespace
}  // namespace korva::platform
