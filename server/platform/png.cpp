/*
 * Holds an RGB raster as packed bytes, encodes it to PNG in memory through libpng with write
 * callbacks, and wraps any bytes in a base64 data URL.
 */
#include "platform/png.hpp"

#include <png.h>
#include <sodium.h>

#include <memory>

namespace korva::server {

// Three bytes per pixel, row by row; a 10×10 raster holds 300 bytes.
Raster::Raster(int width, int height, Rgb fill)
    : width_(width), height_(height), bytes_(static_cast<std::size_t>(width) * height * 3) {
  for (std::size_t i = 0; i < bytes_.size(); i += 3) {
    bytes_[i] = fill.r;
    bytes_[i + 1] = fill.g;
    bytes_[i + 2] = fill.b;
  }
}

// Points outside are dropped silently, so callers can draw past the edges.
void Raster::set(int x, int y, Rgb color) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  const auto at = (static_cast<std::size_t>(y) * width_ + x) * 3;
  bytes_[at] = color.r;
  bytes_[at + 1] = color.g;
  bytes_[at + 2] = color.b;
}

// Has no bounds check; the point must lie inside the raster.
Rgb Raster::get(int x, int y) const {
  const auto at = (static_cast<std::size_t>(y) * width_ + x) * 3;
  return {bytes_[at], bytes_[at + 1], bytes_[at + 2]};
}

namespace {

// libpng's write callback: appends the output to the std::string passed as the io pointer.
void append_bytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  out->append(reinterpret_cast<const char*>(data), length);
}

// There is nothing to flush, since the output is a string in memory.
void flush_nothing(png_structp /*png*/) {}

// Owns libpng's write and info structs and destroys both, passing null for an info struct that was
// never created.
struct PngWriter {
  png_structp png = nullptr;
  png_infop info = nullptr;
  PngWriter() {
    png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png != nullptr) info = png_create_info_struct(png);
  }
  ~PngWriter() { png_destroy_write_struct(&png, info != nullptr ? &info : nullptr); }
  PngWriter(const PngWriter&) = delete;
  PngWriter& operator=(const PngWriter&) = delete;
};

}  // namespace

korva::Result<std::string> encode_png(const Raster& raster) {
  PngWriter writer;
  if (writer.png == nullptr || writer.info == nullptr) return korva::fail("生成图片失败：内存不足");
  std::string out;
  // The row pointers point into the raster's own bytes, with no copy; row y starts at y × width ×
  // 3.
  std::vector<png_bytep> rows(static_cast<std::size_t>(raster.height()));
  for (int y = 0; y < raster.height(); ++y) {
    // libpng takes non-const row pointers but only reads them while writing.
    rows[static_cast<std::size_t>(y)] = const_cast<png_bytep>(raster.bytes().data()) +  // NOLINT
                                        static_cast<std::size_t>(y) * raster.width() * 3;
  }
  // libpng jumps back here on an encoding error, and setjmp then returns nonzero.
  if (setjmp(png_jmpbuf(writer.png)) != 0)
    return korva::fail("生成图片失败：PNG 编码出错");  // NOLINT
  png_set_write_fn(writer.png, &out, append_bytes, flush_nothing);
  png_set_IHDR(writer.png, writer.info, static_cast<png_uint_32>(raster.width()),
               static_cast<png_uint_32>(raster.height()), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_rows(writer.png, writer.info, rows.data());
  // Writes the whole image from the row pointers through append_bytes into `out`.
  png_write_png(writer.png, writer.info, PNG_TRANSFORM_IDENTITY, nullptr);
  return out;
}

std::string data_url(std::string_view mime, std::string_view bytes) {
  // The encoded length counts a terminating NUL. Three input bytes give 4 characters plus 1, and
  // the resize below keeps the 4.
  const auto size = sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  std::string encoded(size, '\0');
  sodium_bin2base64(encoded.data(), encoded.size(),
                    reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  encoded.resize(size - 1);  // drop the terminator
  return "data:" + std::string(mime) + ";base64," + encoded;
}

}  // namespace korva::server
