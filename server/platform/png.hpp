#pragma once
// Small RGB rasters encoded as PNG (libpng), and data URLs for them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "korva/result.hpp"

namespace korva::server {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
};

class Raster {
 public:
  Raster(int width, int height, Rgb fill);
  [[nodiscard]] int width() const { return width_; }
  [[nodiscard]] int height() const { return height_; }
  void set(int x, int y, Rgb color);  // ignores points outside
  [[nodiscard]] Rgb get(int x, int y) const;
  [[nodiscard]] const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  int width_;
  int height_;
  std::vector<std::uint8_t> bytes_;  // RGB rows
};

korva::Result<std::string> encode_png(const Raster& raster);
std::string data_url(std::string_view mime, std::string_view bytes);

}  // namespace korva::server
