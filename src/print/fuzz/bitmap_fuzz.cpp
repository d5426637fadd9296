// Argument objects of print_receipt_silent as they come over the bridge: decoding, the
// bitmap checks, the pixel conversion and the page placement must hold for any input.
#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>

#include "print/bitmap_args.hpp"
#include "print/page_geometry.hpp"
#include "print/receipt_bitmap.hpp"
#include "print/receipt_pdf.hpp"

namespace {

using namespace korva::print;

// Aborts so the fuzzer records a crash whenever an invariant breaks.
void require(bool condition) {
  if (!condition) std::abort();
}

// Every converted pixel is valid premultiplied ARGB: no colour above its alpha.
void check_premultiplied(const ReceiptImage& image) {
  cairo_surface_t* surface = image.surface();
  // Flushes before the raw data is read, so any pending drawing has reached memory.
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  // A row can be wider than width × 4 bytes, so row offsets use the stride.
  const int stride = cairo_image_surface_get_stride(surface);
  for (std::uint32_t y = 0; y < image.height(); ++y) {
    for (std::uint32_t x = 0; x < image.width(); ++x) {
      std::uint32_t word = 0;
      // Cairo's ARGB32 pixel is a native-endian 32-bit word with alpha in the top byte; memcpy
      // reads it without an unaligned access.
      std::memcpy(
          &word,
          data + static_cast<std::ptrdiff_t>(y) * stride + static_cast<std::ptrdiff_t>(x) * 4,
          sizeof word);
      const std::uint32_t alpha = word >> 24U;
      require((word >> 16U & 0xFFU) <= alpha && (word >> 8U & 0xFFU) <= alpha &&
              (word & 0xFFU) <= alpha);
    }
  }
}

void check_placement(const ReceiptBitmap& bitmap) {
  const PageSize page = receipt_page(bitmap.height_mm);
  // height_mm 0 is raised to 1 mm (about 2.83 points); 1e-12 absorbs rounding in that conversion.
  require(page.width_pt == kPaperWidthPt && page.height_pt >= mm_to_pt(1) - 1e-12);
  const auto placed = place_on_page(bitmap.width, bitmap.height, page);
  require(placed.scale > 0 && placed.scale <= 1);
  // The slack grows with the page height, because rounding error grows with the size of the
  // values.
  const double slack = 1e-9 * (1 + page.height_pt);
  require(placed.x >= -slack && placed.y >= -slack);
  require(placed.x + placed.width <= page.width_pt + slack);
  require(placed.y + placed.height <= page.height_pt + slack);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Input that is not JSON is skipped, because only decoding of real argument objects is under
  // test.
  const auto args = nlohmann::json::parse(data, data + size, nullptr, false);
  if (args.is_discarded()) return 0;
  auto decoded = decode_receipt_bitmap(args);
  if (!decoded) {
    const std::string& error = decoded.error();
    // Every decoding error must name the command.
    require(error.find("print_receipt_silent") != std::string::npos);
    return 0;
  }
  auto& bitmap = *decoded;
  if (const auto name = chosen_printer(bitmap.printer_name)) {
    require(!name->empty() && trim_white_space(*name) == *name);
  }
  const auto checked = check_bitmap(bitmap.width, bitmap.height, bitmap.pixels.size());
  if (!checked) {
    require(checked.error() == "小票位图尺寸为空" ||
            checked.error().starts_with("小票位图数据不完整"));
    return 0;
  }
  // Once check_bitmap passes, the buffer holds exactly four RGBA bytes per pixel.
  require(bitmap.pixels.size() == std::size_t{bitmap.width} * 4U * bitmap.height);
  check_placement(bitmap);
  // The pixels are moved into the image; bitmap.pixels is not read after this.
  auto image = ReceiptImage::create(std::move(bitmap.pixels), bitmap.width, bitmap.height);
  if (!image) {
    require(image.error() == "创建小票图像失败");
    return 0;
  }
  check_premultiplied(*image);
  return 0;
}
