#include "print/bitmap_text.hpp"

#include <gtest/gtest.h>

#include "print/bitmap_args.hpp"

namespace korva::print {
namespace {

// The general reader's answer for the same text.
Result<ReceiptBitmap> general(std::string_view text) {
  return decode_receipt_bitmap(nlohmann::json::parse(text));
}

void expect_same(const ReceiptBitmap& a, const ReceiptBitmap& b, std::string_view text) {
  EXPECT_EQ(a.pixels, b.pixels) << text;
  EXPECT_EQ(a.width, b.width) << text;
  EXPECT_EQ(a.height, b.height) << text;
  EXPECT_EQ(a.height_mm, b.height_mm) << text;
  EXPECT_EQ(a.printer_name, b.printer_name) << text;
}

TEST(PlainBitmapText, ReadsWhatTheInterfaceSends) {
  const char* texts[] = {
      R"({"pixels":[0,255,7,128],"width":1,"height":1,"heightMm":100,"printerName":"小票机 1"})",
      R"({"pixels":[],"width":0,"height":0,"heightMm":0})",
      R"({"printerName":null,"heightMm":4294967295,"height":4294967295,"width":4294967295,"pixels":[]})",
      " \r\n{ \"pixels\" : [ 1 ,\t2 , 3 , 4 ] , \"width\" : 1 , \"height\" : 1 , \"heightMm\" : 0 "
      "}\n",
  };
  for (const auto* text : texts) {
    const auto plain = read_plain_receipt_bitmap(text);
    ASSERT_TRUE(plain.has_value()) << text;
    const auto expected = general(text);
    ASSERT_TRUE(expected.ok()) << text;
    expect_same(*plain, *expected, text);
  }
}

TEST(PlainBitmapText, LeavesEverythingElseToTheGeneralReader) {
  const char* texts[] = {
      "null",
      "[]",
      "{}",
      R"({"pixels":[1,2,3,4],"width":1,"height":1})",  // key missing
      R"({"pixels":[1,2,3,4],"pixels":[5,6,7,8],"width":1,"height":1,"heightMm":1})",  // twice
      R"({"pixels":[1,2,3,4],"width":1,"height":1,"heightMm":1,"extra":true})",        // other key
      R"({"pixels":[1,2,3,4.0],"width":1,"height":1,"heightMm":1})",                   // fraction
      R"({"pixels":[1,2,3,4],"width":1e0,"height":1,"heightMm":1})",                   // exponent
      R"({"pixels":[1,2,3,-4],"width":1,"height":1,"heightMm":1})",                    // negative
      R"({"pixels":[1,2,3,256],"width":1,"height":1,"heightMm":1})",                   // too big
      R"({"pixels":[1,2,3,4],"width":4294967296,"height":1,"heightMm":1})",            // too big
      R"({"pixels":[01],"width":1,"height":1,"heightMm":1})",                          // not JSON
      R"({"pixels":[1,2,3,4],"width":1,"height":1,"heightMm":1,"printerName":"a\"b"})",
      R"({"pi\u0078els":[1,2,3,4],"width":1,"height":1,"heightMm":1})",
      R"({"pixels":[1,2,3,4],"width":1,"height":1,"heightMm":1} x)",
      R"({"pixels":[1,2,3,4],"width":1,"height":1,"heightMm":1,})",
      R"({"pixels":[1,2,3,4,],"width":1,"height":1,"heightMm":1})",
      R"({"pixels":[1,2,3,4],"width":1,"height":1,"heightMm":1,"printerName":7})",
      "{\"pixels\":[],\"width\":0,\"height\":0,\"heightMm\":0,\"printerName\":\"\xff\"}",
  };
  for (const auto* text : texts) {
    EXPECT_FALSE(read_plain_receipt_bitmap(text).has_value()) << text;
  }
}

TEST(BitmapText, FallsBackWithTheSameResultsAndErrors) {
  // Duplicate keys: the last one counts, as in the general reader.
  const auto twice = decode_receipt_bitmap_text(
      R"({"pixels":[1,2,3,4],"pixels":[5,6,7,8],"width":1,"height":1,"heightMm":1})");
  ASSERT_TRUE(twice.ok());
  EXPECT_EQ(twice->pixels, (std::vector<std::uint8_t>{5, 6, 7, 8}));

  const auto escaped = decode_receipt_bitmap_text(
      R"({"pixels":[],"width":0,"height":0,"heightMm":0,"printerName":"\u5c0f\u7968"})");
  ASSERT_TRUE(escaped.ok());
  EXPECT_EQ(escaped->printer_name, "小票");

  const auto fraction =
      decode_receipt_bitmap_text(R"({"pixels":[],"width":1,"height":1,"heightMm":50.5})");
  ASSERT_FALSE(fraction.ok());
  EXPECT_EQ(fraction.error(),
            "invalid args `heightMm` for command `print_receipt_silent`: invalid type: floating "
            "point `50.5`, expected u32");

  const auto broken = decode_receipt_bitmap_text(R"({"pixels":[1,)");
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(broken.error(),
            "invalid args `pixels` for command `print_receipt_silent`: the arguments are not JSON");
}

}  // namespace
}  // namespace korva::print
