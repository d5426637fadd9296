/*
 * Tests the checks made on a receipt before printing: chosen_printer trims white space and refuses
 * blank names, and check_bitmap rejects an empty size before a wrong byte count. The expected
 * count is exact even when it does not fit any integer type, since expected_byte_count returns
 * decimal text. The outcome helpers fix the success message.
 */
#include "print/receipt_bitmap.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace korva::print {
namespace {

// White space, including the ideographic and no-break spaces, is removed from both ends only; a
// name that is nothing else becomes no printer.
TEST(ChosenPrinter, TrimsWhiteSpaceAndRefusesBlankNames) {
  struct Case {
    std::optional<std::string> given;
    std::optional<std::string> chosen;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"\t\r\n ", std::nullopt},
      {"\u3000\u00A0", std::nullopt},  // ideographic and no-break spaces only
      {"Receipt58", "Receipt58"},
      {" Receipt58 ", "Receipt58"},
      {"\u3000小票机\u3000", "小票机"},
      {"Front Desk", "Front Desk"},  // inner space kept
  };
  for (const auto& c : cases) {
    EXPECT_EQ(chosen_printer(c.given), c.chosen) << c.given.value_or("<absent>");
  }
}

// A zero width or height gives the size message whatever the byte count.
TEST(CheckBitmap, SizeComesBeforeLength) {
  const auto status = check_bitmap(0, 3, 0);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(), "小票位图尺寸为空");
  EXPECT_EQ(check_bitmap(2, 0, 5).error(), "小票位图尺寸为空");
}

// The expected count is width × height × 4; too many bytes is refused just like too few.
TEST(CheckBitmap, ReportsExpectedAndActualByteCounts) {
  struct Case {
    std::uint32_t width;
    std::uint32_t height;
    std::size_t bytes;
    const char* message;  // nullptr: accepted
  };
  const Case cases[] = {
      {2, 3, 24, nullptr},
      {2, 3, 23, "小票位图数据不完整：期望 24 字节，实际 23 字节"},
      {2, 3, 25, "小票位图数据不完整：期望 24 字节，实际 25 字节"},
      {1, 1, 0, "小票位图数据不完整：期望 4 字节，实际 0 字节"},
      {438, 1200, std::size_t{438} * 4 * 1200, nullptr},
      // 65536 × 4 × 65536 = 2^34 does not fit 32 bits.
      {65536, 65536, 0, "小票位图数据不完整：期望 17179869184 字节，实际 0 字节"},
      // 2^31 × 4 × 2^31 = 2^64 would wrap to 0 in 64 bits and match an empty buffer.
      {1U << 31U, 1U << 31U, 0, "小票位图数据不完整：期望 18446744073709551616 字节，实际 0 字节"},
  };
  for (const auto& c : cases) {
    const auto status = check_bitmap(c.width, c.height, c.bytes);
    if (c.message == nullptr) {
      EXPECT_TRUE(status.ok()) << c.width << "x" << c.height;
    } else {
      ASSERT_FALSE(status.ok()) << c.width << "x" << c.height;
      EXPECT_EQ(status.error(), c.message);
    }
  }
}

// (2^32 − 1)² × 4 is beyond 64 bits, so the count can only be compared as text.
TEST(ExpectedByteCount, IsExactForTheLargestSizes) {
  constexpr auto kMax = std::numeric_limits<std::uint32_t>::max();
  // (2^32 − 1)² × 4
  EXPECT_EQ(expected_byte_count(kMax, kMax), "73786976260478468100");
  EXPECT_EQ(expected_byte_count(1, 1), "4");
}

TEST(Outcome, SuccessHasTheFixedMessage) {
  EXPECT_EQ(succeeded(), (PrintOutcome{true, "已发送到打印机"}));
  EXPECT_EQ(failed("x"), (PrintOutcome{false, "x"}));
}

}  // namespace
}  // namespace korva::print
