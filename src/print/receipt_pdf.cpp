/*
 * Turns a checked RGBA receipt bitmap into a cairo image surface and renders it onto one PDF page
 * held in memory. ReceiptImage::create converts the pixels in place to cairo's ARGB32 and wraps
 * that same buffer in a surface, so the image object keeps the buffer alive for the surface.
 * draw_receipt places the surface on the page. render_receipt_pdf collects into a string the PDF
 * that cairo streams out. Every cairo failure becomes an Error carrying cairo's status text.
 */
#include "print/receipt_pdf.hpp"

#include <cairo-pdf.h>

#include <limits>
#include <utility>

#include "print/argb32.hpp"
#include "print/messages.hpp"

namespace korva::print {
namespace {

// cairo's write callback: each chunk of PDF output is appended to the std::string passed as the
// closure. It always reports success, so writing never stops early.
cairo_status_t append_to_string(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

Error cairo_error(cairo_status_t status) { return fail(cairo_status_to_string(status)); }

}  // namespace

ReceiptImage::ReceiptImage(std::vector<std::uint8_t> pixels, SurfacePtr surface,
                           std::uint32_t width, std::uint32_t height)
    : pixels_(std::move(pixels)), surface_(std::move(surface)), width_(width), height_(height) {}

Result<ReceiptImage> ReceiptImage::create(std::vector<std::uint8_t> rgba, std::uint32_t width,
                                          std::uint32_t height) {
  // cairo takes int sizes and an int stride, so width × 4 must fit in int, which is why width is
  // capped at INT_MAX / 4. The length test repeats check_bitmap's rule, so create holds up on its
  // own.
  constexpr auto kMaxInt = static_cast<std::uint32_t>(std::numeric_limits<int>::max());
  if (width == 0 || height == 0 || width > kMaxInt / 4 || height > kMaxInt ||
      rgba.size() != std::size_t{width} * 4U * height) {
    return fail(std::string(messages::kImageNotCreated));
  }
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, static_cast<int>(width));
  // The RGBA rows are packed without padding, so cairo's stride must be exactly width × 4 for the
  // rows to line up. A -1 from cairo for a width it refuses also ends here.
  if (stride != static_cast<int>(width * 4U)) return fail(std::string(messages::kImageNotCreated));

  // Converted before wrapping, because the surface reads this buffer directly rather than a copy.
  rgba_to_argb32_in_place(rgba);
  SurfacePtr surface(cairo_image_surface_create_for_data(
      rgba.data(), CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height), stride));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    return fail(std::string(messages::kImageNotCreated));
  }
  return ReceiptImage(std::move(rgba), std::move(surface), width, height);
}

void draw_receipt(cairo_t* cr, const ReceiptImage& image, const PageSize& page) {
  const auto placement = place_on_page(image.width(), image.height(), page);
  // The save and restore pair leaves the caller's context as it was. The clip to the page
  // rectangle cuts off whatever the placement pushes past the page.
  cairo_save(cr);
  cairo_rectangle(cr, 0, 0, page.width_pt, page.height_pt);
  cairo_clip(cr);
  // Translating before scaling keeps placement.x and placement.y in page points, while the scale
  // then turns one image pixel into placement.scale points.
  cairo_translate(cr, placement.x, placement.y);
  cairo_scale(cr, placement.scale, placement.scale);
  cairo_set_source_surface(cr, image.surface(), 0, 0);
  // GOOD filtering, because the image is usually drawn shrunk.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_restore(cr);
}

Result<std::string> render_receipt_pdf(const ReceiptImage& image, const PageSize& page) {
  std::string pdf;
  // pdf is declared before target, so the string outlives the surface whose callback writes into
  // it.
  SurfacePtr target(
      cairo_pdf_surface_create_for_stream(append_to_string, &pdf, page.width_pt, page.height_pt));
  if (const auto status = cairo_surface_status(target.get()); status != CAIRO_STATUS_SUCCESS) {
    return cairo_error(status);
  }
  cairo_pdf_surface_set_metadata(target.get(), CAIRO_PDF_METADATA_TITLE, "小票");
  cairo_pdf_surface_set_metadata(target.get(), CAIRO_PDF_METADATA_CREATOR, "柯沃掌柜");

  {
    // The context lives only inside this block, so it is destroyed before the surface is finished.
    ContextPtr cr(cairo_create(target.get()));
    draw_receipt(cr.get(), image, page);
    if (const auto status = cairo_status(cr.get()); status != CAIRO_STATUS_SUCCESS) {
      return cairo_error(status);
    }
  }
  // Finishing writes out the rest of the PDF through append_to_string. pdf is complete only after
  // this call, and failures during it show up in the surface status checked next.
  cairo_surface_finish(target.get());
  if (const auto status = cairo_surface_status(target.get()); status != CAIRO_STATUS_SUCCESS) {
    return cairo_error(status);
  }
  return pdf;
}

}  // namespace korva::print
