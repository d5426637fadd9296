#pragma once
// Page arithmetic of the 58 mm receipt: points from millimetres, and where the bitmap
// lands on the page.
#include <cstdint>
#include <string>

namespace korva::print {

inline constexpr double kPointsPerInch = 72.0;
inline constexpr double kMillimetresPerInch = 25.4;
inline constexpr double kPaperWidthMm = 58.0;

constexpr double mm_to_pt(double mm) { return mm / kMillimetresPerInch * kPointsPerInch; }

// 164.40944881889763 points.
inline constexpr double kPaperWidthPt = mm_to_pt(kPaperWidthMm);

struct PageSize {
  double width_pt = 0;
  double height_pt = 0;
};

// The 58 mm page, max(height_mm, 1) millimetres long.
PageSize receipt_page(std::uint32_t height_mm);

// The printing system's custom page size with the exact fractional points,
// "Custom.164.40944881889763x283.46456692913387".
std::string custom_page_size_option(const PageSize& page);

// Where an image of width × height points is drawn on the page: shrunk proportionally
// (never enlarged) until it fits the page, and centred on it.
struct Placement {
  double scale = 1;
  double x = 0;  // top-left corner in points, from the top-left of the page
  double y = 0;
  double width = 0;  // drawn size in points
  double height = 0;
};

Placement place_on_page(double image_width, double image_height, const PageSize& page);

}  // namespace korva::print
