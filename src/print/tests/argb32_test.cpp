/*
 * Tests the RGBA to ARGB32 conversion in three ways: a known 2×2 set of pixels checked as
 * native-endian 32-bit words, premultiplication compared with rounded floating-point arithmetic
 * for all 65,536 channel and alpha pairs, and a buffer whose length is not a multiple of four.
 */
#include "print/argb32.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace korva::print {
namespace {

// Reads the pixel at index as one word in host byte order, the order in which cairo reads ARGB32.
// memcpy avoids an unaligned read.
std::uint32_t word_at(const std::vector<std::uint8_t>& pixels, std::size_t index) {
  std::uint32_t word = 0;
  std::memcpy(&word, pixels.data() + index * 4, sizeof word);
  return word;
}

TEST(Argb32, TwoByTwoWithKnownColoursAndAlpha) {
  std::vector<std::uint8_t> pixels = {
      255, 0,   0,  255,  // opaque red
      0,   255, 0,  128,  // green at about half cover
      10,  20,  30, 0,    // fully transparent: colour is dropped
      200, 100, 50, 51,   // a fifth cover
  };
  rgba_to_argb32_in_place(pixels);
  EXPECT_EQ(word_at(pixels, 0), 0xFFFF0000U);
  // 255 × 128 / 255 = 128 (0x80) for green, and alpha stays 0x80.
  EXPECT_EQ(word_at(pixels, 1), 0x80008000U);
  EXPECT_EQ(word_at(pixels, 2), 0x00000000U);
  EXPECT_EQ(word_at(pixels, 3), 0x3328140AU);  // 200, 100, 50 × 51/255 = 40, 20, 10
}

TEST(Argb32, PremultiplyRoundsToNearestForEveryPair) {
  for (unsigned alpha = 0; alpha < 256; ++alpha) {
    for (unsigned channel = 0; channel < 256; ++channel) {
      // The reference value, e.g. 200 × 51 / 255 = 40 exactly. Halves round away from zero.
      const auto expected = static_cast<unsigned>(std::lround(channel * alpha / 255.0));
      ASSERT_EQ(premultiply(static_cast<std::uint8_t>(channel), static_cast<std::uint8_t>(alpha)),
                expected)
          << channel << " × " << alpha;
    }
  }
}

// Six bytes: one whole pixel and two leftover bytes that must stay 9.
TEST(Argb32, LeavesATrailingPartialPixelAlone) {
  std::vector<std::uint8_t> pixels = {1, 2, 3, 255, 9, 9};
  rgba_to_argb32_in_place(pixels);
  EXPECT_EQ(word_at(pixels, 0), 0xFF010203U);
  EXPECT_EQ(pixels[4], 9);
  EXPECT_EQ(pixels[5], 9);
  std::vector<std::uint8_t> empty;
  rgba_to_argb32_in_place(empty);
  EXPECT_TRUE(empty.empty());
}

}  // namespace
}  // namespace korva::print
