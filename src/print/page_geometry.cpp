/*
 * Computes the receipt page: a fixed 58 mm width in points and a length from the bitmap's
 * millimetres. It formats that page as a custom page size name for the printing system and fits
 * the image inside it.
 */
#include "print/page_geometry.hpp"

#include <algorithm>
#include <array>
#include <charconv>

namespace korva::print {
namespace {

// Shortest text that reads back as the same double.
std::string decimal(double value) {
  std::array<char, 64> buffer{};
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  // to_chars without a format writes the shortest text that reads back to the same double; if it
  // reports an error, the result is "0".
  return error == std::errc{} ? std::string(buffer.data(), end) : std::string("0");
}

}  // namespace

PageSize receipt_page(std::uint32_t height_mm) {
  // 0 mm becomes 1 mm, about 2.83 points, so the page never has zero length.
  const auto length_mm = static_cast<double>(std::max<std::uint32_t>(height_mm, 1));
  return PageSize{kPaperWidthPt, mm_to_pt(length_mm)};
}

std::string custom_page_size_option(const PageSize& page) {
  return "Custom." + decimal(page.width_pt) + "x" + decimal(page.height_pt);
}

Placement place_on_page(double image_width, double image_height, const PageSize& page) {
  Placement placement;
  // A size of zero or less returns the default placement: scale 1, zero size, at the origin.
  if (image_width <= 0 || image_height <= 0) return placement;
  // For a 438 × 1200 image, the width ratio is 164.41/438 ≈ 0.3754, which draws it about 450.4
  // points tall; a shorter page lets the height ratio win, and 1.0 keeps small images from
  // growing.
  placement.scale = std::min({1.0, page.width_pt / image_width, page.height_pt / image_height});
  placement.width = image_width * placement.scale;
  placement.height = image_height * placement.scale;
  // Centres the image, so the offset is 0 on whichever axis limited the scale.
  placement.x = (page.width_pt - placement.width) / 2;
  placement.y = (page.height_pt - placement.height) / 2;
  return placement;
}

}  // namespace korva::print
