/*
 * Draws a digit captcha into a raster and encodes it as PNG. Each digit is painted from a 5×7
 * bitmap glyph, rotated, scaled, jittered and coloured at random, over a light background with
 * light noise dots. The picture is then shifted by a vertical sine wave into a second raster, and
 * three straight dark lines are drawn across the result.
 */
#include "areas/captcha/captcha_image.hpp"

#include <array>
#include <cmath>

#include "core/crypto.hpp"
#include "platform/png.hpp"

namespace korva::server::captcha {
namespace {

// 5×7 glyphs, one row per byte, bit 4 is the left column.
constexpr std::array<std::array<std::uint8_t, 7>, 10> kGlyphs = {{
    {0x0e, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0e},  // 0
    {0x04, 0x0c, 0x04, 0x04, 0x04, 0x04, 0x0e},  // 1
    {0x0e, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1f},  // 2
    {0x1e, 0x01, 0x01, 0x0e, 0x01, 0x01, 0x1e},  // 3
    {0x02, 0x06, 0x0a, 0x12, 0x1f, 0x02, 0x02},  // 4
    {0x1f, 0x10, 0x1e, 0x01, 0x01, 0x11, 0x0e},  // 5
    {0x06, 0x08, 0x10, 0x1e, 0x11, 0x11, 0x0e},  // 6
    {0x1f, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},  // 7
    {0x0e, 0x11, 0x11, 0x0e, 0x11, 0x11, 0x0e},  // 8
    {0x0e, 0x11, 0x11, 0x0f, 0x01, 0x02, 0x0c},  // 9
}};

// A draw of random_below(10001) is divided by 10000, so the result spans low to high in 10001
// steps when the draw covers 0 to 10000.
double uniform(double low, double high) {
  return low + (high - low) * static_cast<double>(random_below(10001)) / 10000.0;
}

// Channels start at 20 (blue at 40), keeping strokes well below the background, which starts at
// 225.
Rgb dark_color() {
  return {static_cast<std::uint8_t>(20 + random_below(110)),
          static_cast<std::uint8_t>(20 + random_below(110)),
          static_cast<std::uint8_t>(40 + random_below(120))};
}

void draw_line(Raster& raster, int x0, int y0, int x1, int y1, Rgb color) {
  // Bresenham's line algorithm: error tracks both axes at once (dy is negative), and sx and sy let
  // it run in any direction until the end point is set.
  const int dx = std::abs(x1 - x0);
  const int dy = -std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1;
  const int sy = y0 < y1 ? 1 : -1;
  int error = dx + dy;
  while (true) {
    raster.set(x0, y0, color);
    if (x0 == x1 && y0 == y1) break;
    const int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x0 += sx;
    }
    if (twice <= dx) {
      error += dx;
      y0 += sy;
    }
  }
}

void draw_digit(Raster& raster, int digit, double center_x, double center_y, double angle,
                double scale, Rgb color) {
  const auto& glyph = kGlyphs[static_cast<std::size_t>(digit)];
  const double cos_a = std::cos(angle);
  const double sin_a = std::sin(angle);
  // A glyph corner lies about 4.3 glyph units from the centre (2.5 by 3.5), so 5 units times scale
  // covers the rotated digit.
  const int reach = static_cast<int>(scale * 5);
  for (int y = static_cast<int>(center_y) - reach; y <= static_cast<int>(center_y) + reach; ++y) {
    for (int x = static_cast<int>(center_x) - reach; x <= static_cast<int>(center_x) + reach; ++x) {
      // Rotate the pixel back into the glyph's frame.
      const double rx = (x - center_x) * cos_a + (y - center_y) * sin_a;
      const double ry = -(x - center_x) * sin_a + (y - center_y) * cos_a;
      // The offsets 2.5 and 3.5 put the centre at the glyph's middle; e.g. with scale 4 and no
      // rotation, a pixel 4 to the right gives gx 3.5, which is column 3.
      const double gx = rx / scale + 2.5;
      const double gy = ry / scale + 3.5;
      if (gx < 0 || gy < 0 || gx >= 5 || gy >= 7) continue;
      const auto row = glyph[static_cast<std::size_t>(gy)];
      // Column c is bit 4 - c, so column 0 is the leftmost.
      if ((row >> (4 - static_cast<int>(gx))) & 1) raster.set(x, y, color);
    }
  }
}

}  // namespace

korva::Result<std::string> render_digits(std::string_view digits) {
  const Rgb background{static_cast<std::uint8_t>(225 + random_below(30)),
                       static_cast<std::uint8_t>(225 + random_below(30)),
                       static_cast<std::uint8_t>(225 + random_below(30))};
  Raster plain(kWidth, kHeight, background);
  for (int i = 0; i < 120; ++i) {
    plain.set(static_cast<int>(random_below(kWidth)), static_cast<int>(random_below(kHeight)),
              {static_cast<std::uint8_t>(150 + random_below(80)),
               static_cast<std::uint8_t>(150 + random_below(80)),
               static_cast<std::uint8_t>(150 + random_below(80))});
  }
  // Digits share the width minus an 8-pixel margin on each side; the max with 1 avoids dividing by
  // zero on an empty string.
  const double step = static_cast<double>(kWidth - 16) /
                      static_cast<double>(std::max<std::size_t>(digits.size(), 1));
  for (std::size_t i = 0; i < digits.size(); ++i) {
    const char c = digits[i];
    // A non-digit is skipped but keeps its slot.
    if (c < '0' || c > '9') continue;
    draw_digit(plain, c - '0', 8 + step * (static_cast<double>(i) + 0.5) + uniform(-3, 3),
               kHeight / 2.0 + uniform(-4, 4), uniform(-0.45, 0.45), uniform(3.3, 4.1),
               dark_color());
  }
  // A gentle wave across the whole picture, then lines over it.
  Raster waved(kWidth, kHeight, background);
  const double amplitude = uniform(1.5, 3.0);
  const double period = uniform(22, 34);
  const double phase = uniform(0, 6.28);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // 6.28 is about 2π, so period is the wave length in pixels; a source row outside the picture
      // leaves that pixel as background.
      const int source_y =
          y + static_cast<int>(std::lround(amplitude * std::sin(x / period * 6.28 + phase)));
      if (source_y >= 0 && source_y < kHeight) waved.set(x, y, plain.get(x, source_y));
    }
  }
  // The lines come after the wave, so they stay straight.
  for (int i = 0; i < 3; ++i) {
    draw_line(waved, 0, static_cast<int>(random_below(kHeight)), kWidth - 1,
              static_cast<int>(random_below(kHeight)), dark_color());
  }
  return encode_png(waved);
}

}  // namespace korva::server::captcha
