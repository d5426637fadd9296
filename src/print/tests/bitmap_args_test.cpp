/*
 * Tests decode_receipt_bitmap on parsed JSON. It checks that every expected key is read and other
 * keys are ignored, that printerName may be absent or null, and that u32 extremes are accepted. It
 * also checks that each wrong value is refused with a message naming the key and the
 * print_receipt_silent command. Sizes are not compared with the pixel count here: an empty 0×0
 * bitmap and maximal sizes with no pixels both decode.
 */
#include "print/bitmap_args.hpp"

#include <gtest/gtest.h>

namespace korva::print {
namespace {

using nlohmann::json;

// json::parse throws on text that is not JSON, so only valid JSON is passed in.
Result<ReceiptBitmap> decode(std::string_view text) {
  return decode_receipt_bitmap(json::parse(text));
}

TEST(BitmapArguments, ReadsEveryKeyAndIgnoresOthers) {
  const auto bitmap = decode(
      R"({"pixels":[0,255,7,128],"width":1,"height":1,"heightMm":100,"printerName":" P ","x":1})");
  ASSERT_TRUE(bitmap.ok()) << bitmap.error();
  EXPECT_EQ(bitmap->pixels, (std::vector<std::uint8_t>{0, 255, 7, 128}));
  EXPECT_EQ(bitmap->width, 1U);
  EXPECT_EQ(bitmap->height, 1U);
  EXPECT_EQ(bitmap->height_mm, 100U);
  EXPECT_EQ(bitmap->printer_name, " P ");  // trimmed later, by the command
}

TEST(BitmapArguments, PrinterNameMayBeNullOrAbsentAndPixelsEmpty) {
  for (const auto* text :
       {R"({"pixels":[],"width":0,"height":0,"heightMm":0})",
        R"({"pixels":[],"width":0,"height":0,"heightMm":0,"printerName":null})"}) {
    const auto bitmap = decode(text);
    ASSERT_TRUE(bitmap.ok()) << text;
    EXPECT_FALSE(bitmap->printer_name.has_value());
    EXPECT_TRUE(bitmap->pixels.empty());
  }
}

// 4294967295 is 2^32−1, the largest u32. Decoding accepts it even though no pixels match it.
TEST(BitmapArguments, LargestSizesAreAccepted) {
  const auto bitmap =
      decode(R"({"pixels":[],"width":4294967295,"height":4294967295,"heightMm":4294967295})");
  ASSERT_TRUE(bitmap.ok());
  EXPECT_EQ(bitmap->height_mm, 4294967295U);
}

TEST(BitmapArguments, RefusesWrongValuesNamingKeyAndCommand) {
  struct Case {
    const char* text;
    const char* error;
  };
  // A non-object such as null is reported like an object missing its first key, pixels. Missing
  // keys are reported in the order pixels, width, height, heightMm. Fractions, negatives and
  // values over the type's maximum are refused. Array errors give the zero-based item index, e.g.
  // 256 at item 1.
  const Case cases[] = {
      {R"({"width":1,"height":1,"heightMm":1})",
       "command `print_receipt_silent` missing required key `pixels`"},
      {"null", "command `print_receipt_silent` missing required key `pixels`"},
      {R"({"pixels":[],"height":1,"heightMm":1})",
       "command `print_receipt_silent` missing required key `width`"},
      {R"({"pixels":[],"width":1,"heightMm":1})",
       "command `print_receipt_silent` missing required key `height`"},
      {R"({"pixels":[],"width":1,"height":1})",
       "command `print_receipt_silent` missing required key `heightMm`"},
      {R"({"pixels":[],"width":1,"height":1,"heightMm":50.5})",
       "invalid args `heightMm` for command `print_receipt_silent`: invalid type: floating point "
       "`50.5`, expected u32"},
      {R"({"pixels":[],"width":-1,"height":1,"heightMm":1})",
       "invalid args `width` for command `print_receipt_silent`: invalid value: integer `-1`, "
       "expected u32"},
      {R"({"pixels":[],"width":4294967296,"height":1,"heightMm":1})",
       "invalid args `width` for command `print_receipt_silent`: invalid value: integer "
       "`4294967296`, expected u32"},
      {R"({"pixels":[1,256],"width":1,"height":1,"heightMm":1})",
       "invalid args `pixels` for command `print_receipt_silent`: invalid value: integer `256`, "
       "expected u8 (item 1)"},
      {R"({"pixels":[1.5],"width":1,"height":1,"heightMm":1})",
       "invalid args `pixels` for command `print_receipt_silent`: invalid type: floating point "
       "`1.5`, expected u8 (item 0)"},
      {R"({"pixels":"AAAA","width":1,"height":1,"heightMm":1})",
       "invalid args `pixels` for command `print_receipt_silent`: invalid type: string "
       "\"AAAA\", expected a sequence of u8"},
      {R"({"pixels":[],"width":1,"height":1,"heightMm":1,"printerName":7})",
       "invalid args `printerName` for command `print_receipt_silent`: invalid type: integer "
       "`7`, expected a string or null"},
  };
  // Each case must fail with exactly its text, so any change to the message wording breaks these.
  for (const auto& c : cases) {
    const auto bitmap = decode(c.text);
    ASSERT_FALSE(bitmap.ok()) << c.text;
    EXPECT_EQ(bitmap.error(), c.error) << c.text;
  }
}

}  // namespace
}  // namespace korva::print
