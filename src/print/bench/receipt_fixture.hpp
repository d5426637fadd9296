#pragma once
// A receipt-like RGBA bitmap: white paper, lines of black "text", dashed dividers and a
// barcode, as the interface draws it on its 438-pixel canvas.
#include <cstdint>
#include <vector>

namespace korva::print::bench {

inline std::vector<std::uint8_t> receipt_like_bitmap(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> rgba(std::size_t{width} * height * 4, 255);
  const auto ink = [&](std::uint32_t x, std::uint32_t y) {
    auto* p = &rgba[(std::size_t{y} * width + x) * 4];
    p[0] = p[1] = p[2] = 0;
  };
  std::uint32_t y = 15;
  std::uint32_t line = 0;
  while (y + 30 < height) {
    if (line % 7 == 6) {  // divider: dashes 8, gaps 6
      for (std::uint32_t x = 15; x + 15 < width; ++x) {
        if ((x - 15) % 14 < 8) ink(x, y + 8), ink(x, y + 9);
      }
    } else if (line % 11 == 10) {  // barcode
      for (std::uint32_t x = 40; x + 40 < width; ++x) {
        if ((x * 7 + line) % 9 < 4) {
          for (std::uint32_t dy = 0; dy < 24; ++dy) ink(x, y + dy);
        }
      }
    } else {  // a line of text: glyph-sized blocks with gaps
      const std::uint32_t end = 15 + (line * 97 % 380) + 20;
      for (std::uint32_t x = 15; x < end && x + 15 < width; ++x) {
        if (x % 12 < 9) {
          for (std::uint32_t dy = 3; dy < 18; ++dy) {
            if ((x + dy) % 3 != 0) ink(x, y + dy);
          }
        }
      }
    }
    y += 27;
    ++line;
  }
  return rgba;
}

}  // namespace korva::print::bench
