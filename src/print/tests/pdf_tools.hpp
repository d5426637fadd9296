#pragma once
// poppler-utils seen from tests: page count and size of a PDF, its pixels at a resolution.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace korva::print::testing {

struct PdfInfo {
  int pages = 0;
  double width_pt = 0;
  double height_pt = 0;
};

// Output of a shell command (stdout only), or nothing when it fails.
std::optional<std::string> run_command(const std::string& command);

// pdfinfo's "Pages" and "Page size".
std::optional<PdfInfo> pdf_info(const std::filesystem::path& pdf);

struct Rgb {
  int r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The first page rendered by pdftoppm at `dpi`.
class Raster {
 public:
  static std::optional<Raster> render(const std::filesystem::path& pdf, int dpi);

  [[nodiscard]] int width() const { return width_; }
  [[nodiscard]] int height() const { return height_; }
  // The pixel under a point given in PDF points from the top-left corner.
  [[nodiscard]] Rgb at_pt(double x_pt, double y_pt) const;
  [[nodiscard]] Rgb at(int x, int y) const;

 private:
  int width_ = 0;
  int height_ = 0;
  int dpi_ = 72;
  std::vector<std::uint8_t> rgb_;
};

// Near enough for a colour after scaling and anti-aliasing (each channel within 24).
bool close_to(const Rgb& seen, const Rgb& expected);

}  // namespace korva::print::testing
