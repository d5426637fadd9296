/*
 * Tests two text readers for the print_receipt_silent arguments. read_plain_receipt_bitmap takes
 * only a narrow plain shape and returns nothing for anything else, while
 * decode_receipt_bitmap_text falls back to the general JSON reader. Every plain read is compared
 * field by field with the general reader's answer for the same text, so the plain path cannot give
 * a different bitmap. Packed pixels, appended after the JSON object by packed_member_text, are
 * covered too: the plain reader takes them, the fallback honours them, and ones that fail to
 * unpack become argument errors.
 */
#include "print/bitmap_text.hpp"

#include <gtest/gtest.h>

#include "platform/packed_bytes.hpp"
#include "print/bitmap_args.hpp"

namespace korva::print {
namespace {

// The general reader's answer for the same text.
Result<ReceiptBitmap> general(std::string_view text) {
  // json::parse throws on text that is not JSON, so this helper is only given valid JSON.
  return decode_receipt_bitmap(nlohmann::json::parse(text));
}

// Compares all five fields. The text in each message shows which input failed.
void expect_same(const ReceiptBitmap& a, const ReceiptBitmap& b, std::string_view text) {
  EXPECT_EQ(a.pixels, b.pixels) << text;
  EXPECT_EQ(a.width, b.width) << text;
  EXPECT_EQ(a.height, b.height) << text;
  EXPECT_EQ(a.height_mm, b.height_mm) << text;
  EXPECT_EQ(a.printer_name, b.printer_name) << text;
}

TEST(PlainBitmapText, ReadsWhatTheInterfaceSends) {
  // These texts cover a non-ASCII printer name, an absent name, keys in another order with a null
  // name and u32 maxima, and white space around every token.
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

// Each text falls outside the plain shape in one way: a non-object, a missing, repeated or extra
// key, a number that is not plain decimal digits or is out of range, a leading zero, an escape in
// a string or key, trailing text or commas, a wrong type, or an invalid UTF-8 byte.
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
    // Declining is the only accepted result. The answer for these texts then comes from the
    // general reader.
    EXPECT_FALSE(read_plain_receipt_bitmap(text).has_value()) << text;
  }
}

// The fallback matches the general reader: the last duplicate key counts, escapes are decoded, and
// the error text is the same. Truncated text gives an argument error rather than a parse
// exception.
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

using Bytes = std::vector<std::uint8_t>;

// Builds the packed text for the "pixels" member, which is written after the JSON object rather
// than inside it.
std::string packed_pixels(const Bytes& bytes) {
  return platform::packed_member_text("pixels", bytes);
}

TEST(PackedBitmapText, UnpacksThePixelsIntoTheBitmap) {
  // 438 × 4 × 1200 = 2,102,400 bytes of 255. Every 97th byte is set to the low 8 bits of its
  // index, so a shifted or dropped byte shows up in the comparison.
  Bytes receipt(std::size_t{438} * 4 * 1200, 255);
  for (std::size_t i = 0; i < receipt.size(); i += 97) receipt[i] = static_cast<std::uint8_t>(i);
  const std::string sizes = R"({"width":438,"height":1200,"heightMm":100,"printerName":"小票机"})";
  // The JSON object has no pixels key. The pixels come only from the packed member.
  const std::string text = sizes + packed_pixels(receipt);

  const auto plain = read_plain_receipt_bitmap(text);
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(plain->pixels, receipt);
  EXPECT_EQ(plain->width, 438U);
  EXPECT_EQ(plain->height, 1200U);
  EXPECT_EQ(plain->height_mm, 100U);
  EXPECT_EQ(plain->printer_name, "小票机");

  // The general reader (other keys, other shapes) takes the same packed pixels.
  const std::string extra =
      R"({"width":438,"height":1200,"heightMm":100,"printerName":"小票机","copies":1})" +
      packed_pixels(receipt);
  // The extra "copies" key makes the plain reader decline, yet the fallback still unpacks
  // identical pixels.
  EXPECT_FALSE(read_plain_receipt_bitmap(extra).has_value());
  const auto general_read = decode_receipt_bitmap_text(extra);
  ASSERT_TRUE(general_read.ok()) << general_read.error();
  expect_same(*general_read, *plain, "extra key");
}

TEST(PackedBitmapText, OddShapesGoToTheGeneralReaderWithTheSameAnswers) {
  const Bytes four = {1, 2, 3, 4};
  struct Case {
    std::string text;
    std::string general;  // the same call with the pixels as numbers
  };
  const Case cases[] = {
      // The packed pixels count, not those in the JSON text.
      {R"({"pixels":[9,9,9,9],"width":1,"height":1,"heightMm":1})" + packed_pixels(four),
       R"({"pixels":[1,2,3,4],"width":1,"height":1,"heightMm":1})"},
      // Another packed member is read as numbers (and ignored when the command takes no such
      // key, or refused where a size is expected).
      {R"({"width":1,"height":1,"heightMm":1})" + packed_pixels(four) +
           platform::packed_member_text("logo", four),
       R"({"pixels":[1,2,3,4],"width":1,"height":1,"heightMm":1,"logo":[1,2,3,4]})"},
      {R"({"height":1,"heightMm":1})" + packed_pixels(four) +
           platform::packed_member_text("width", four),
       R"({"pixels":[1,2,3,4],"width":[1,2,3,4],"height":1,"heightMm":1})"},
      // A missing size is still reported by name.
      {R"({"width":1,"height":1})" + packed_pixels(four),
       R"({"pixels":[1,2,3,4],"width":1,"height":1})"},
      // Packed bytes somewhere other than the pixels.
      {R"({"pixels":[1,2,3,4],"width":1,"height":1,"heightMm":1})" +
           platform::packed_member_text("other", four),
       R"({"pixels":[1,2,3,4],"width":1,"height":1,"heightMm":1,"other":[1,2,3,4]})"},
  };
  for (const Case& c : cases) {
    // None of these is the plain shape, so each result below comes from the fallback.
    EXPECT_FALSE(read_plain_receipt_bitmap(c.text).has_value()) << c.general;
    const auto decoded = decode_receipt_bitmap_text(c.text);
    const auto expected = general(c.general);
    // Success and error text must both equal the general reader's answer for the same arguments
    // with the pixels written as numbers.
    ASSERT_EQ(decoded.ok(), expected.ok()) << c.general;
    if (expected.ok()) {
      expect_same(*decoded, *expected, c.general);
    } else {
      EXPECT_EQ(decoded.error(), expected.error());
    }
  }
}

TEST(PackedBitmapText, PackedPixelsThatDoNotUnpackAreArgumentErrors) {
  const std::string sizes = R"({"width":1,"height":1,"heightMm":1})";
  struct Case {
    std::string text;
    const char* error;
  };
  // The cases are base64 with bad padding, base64 with a stray trailing character, valid base64
  // that fails unpacking, a member header with no data, and packed text after a JSON value that is
  // not an object.
  const Case cases[] = {
      {sizes + "\n#\"pixels\" 4 QQ=",
       "invalid args `pixels` for command `print_receipt_silent`: packed bytes are not base64"},
      {sizes + "\n#\"pixels\" 4 QQ=A",
       "invalid args `pixels` for command `print_receipt_silent`: packed bytes are not base64"},
      {sizes + "\n#\"pixels\" 4 QUFBQUFB",
       "invalid args `pixels` for command `print_receipt_silent`: packed bytes are corrupt: "
       "incorrect header check"},
      {sizes + "\n#\"pixels\" 4",
       "invalid args for command `print_receipt_silent`: malformed packed member"},
      {"null" + packed_pixels(Bytes{1, 2, 3, 4}),
       "invalid args for command `print_receipt_silent`: packed members need an argument "
       "object"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(read_plain_receipt_bitmap(c.text).has_value()) << c.text;
    const auto decoded = decode_receipt_bitmap_text(c.text);
    ASSERT_FALSE(decoded.ok()) << c.text;
    EXPECT_EQ(decoded.error(), c.error);
  }
  // A packed member announcing more bytes than it holds.
  std::string longer = sizes + packed_pixels(Bytes{1, 2, 3, 4});
  // Raises the announced count from 4 to 5. The first " 4 " in the text is the header's count, so
  // the member then holds 4 bytes against an announced 5.
  longer.replace(longer.find(" 4 "), 3, " 5 ");
  const auto decoded = decode_receipt_bitmap_text(longer);
  ASSERT_FALSE(decoded.ok());
  EXPECT_EQ(decoded.error(),
            "invalid args `pixels` for command `print_receipt_silent`: packed bytes hold 4 bytes, "
            "not the announced 5");
}

}  // namespace
}  // namespace korva::print
