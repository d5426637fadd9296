/*
 * Encodes text as a QR symbol with libqrencode, paints each dark module as a scale×scale black
 * square on a white raster with a 4-module margin, and returns it as PNG.
 */
#include "platform/qr.hpp"

#include <qrencode.h>

#include <memory>

#include "platform/png.hpp"

namespace korva::server {

korva::Result<std::string> qr_png(std::string_view text, int scale) {
  const std::string input(text);
  const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
      QRcode_encodeString(input.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1), &QRcode_free);
  if (!code) return korva::fail("生成二维码失败：内容过长");
  constexpr int kQuiet = 4;
  // A 21-module code at scale 6 gives (21 + 8) × 6 = 174 pixels a side.
  const int size = (code->width + 2 * kQuiet) * scale;
  Raster raster(size, size, {255, 255, 255});
  for (int y = 0; y < code->width; ++y) {
    for (int x = 0; x < code->width; ++x) {
      // The lowest bit of each module byte marks a dark module.
      if ((code->data[y * code->width + x] & 1) == 0) continue;
      for (int dy = 0; dy < scale; ++dy) {
        for (int dx = 0; dx < scale; ++dx)
          raster.set((x + kQuiet) * scale + dx, (y + kQuiet) * scale + dy, {0, 0, 0});
      }
    }
  }
  return encode_png(raster);
}

}  // namespace korva::server
