#pragma once
// The receipt as a one-page PDF: the bitmap drawn on the 58 mm page.
#include <cairo.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "korva/result.hpp"
#include "print/page_geometry.hpp"

namespace korva::print {

struct SurfaceRelease {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceRelease>;

struct ContextRelease {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
using ContextPtr = std::unique_ptr<cairo_t, ContextRelease>;

// A cairo image over the receipt's own pixel buffer (converted in place, not copied).
class ReceiptImage {
 public:
  // Takes the RGBA bytes of a width × height bitmap (already checked for size and length).
  // Fails with the image-creation message when cairo cannot hold an image that size.
  static Result<ReceiptImage> create(std::vector<std::uint8_t> rgba, std::uint32_t width,
                                     std::uint32_t height);

  [[nodiscard]] cairo_surface_t* surface() const { return surface_.get(); }
  [[nodiscard]] std::uint32_t width() const { return width_; }
  [[nodiscard]] std::uint32_t height() const { return height_; }

 private:
  ReceiptImage(std::vector<std::uint8_t> pixels, SurfacePtr surface, std::uint32_t width,
               std::uint32_t height);

  // The surface reads these bytes (a move keeps their address): declared first so they
  // outlive it.
  std::vector<std::uint8_t> pixels_;
  SurfacePtr surface_;
  std::uint32_t width_;
  std::uint32_t height_;
};

// Draws the image on a page of `page`'s size whose top-left corner is the origin of `cr`,
// in points: one point per pixel, shrunk to fit and centred (place_on_page), cut off at
// the page's edges.
void draw_receipt(cairo_t* cr, const ReceiptImage& image, const PageSize& page);

// One PDF page of `page`'s size with zero margins: the image at one point per pixel,
// shrunk to fit and centred (place_on_page); whatever falls outside the page is cut off.
// The error is cairo's own text.
Result<std::string> render_receipt_pdf(const ReceiptImage& image, const PageSize& page);

}  // namespace korva::print
