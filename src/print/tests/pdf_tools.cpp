/*
 * Test helpers that drive the poppler command-line tools through a shell and read back what they
 * print or write. run_command captures a command's standard output; pdf_info and Raster::render
 * build their command lines from it, quoting each path with quoted so the shell sees it as one
 * word. Raster::render makes pdftoppm write a temporary binary PPM, loads its pixels into memory
 * and deletes the file. at_pt turns PDF points into pixel positions using the render resolution,
 * and close_to compares colours with a tolerance.
 */
#include "tests/pdf_tools.hpp"

#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

namespace korva::print::testing {
namespace {

// Wraps the path in single quotes and rewrites each embedded quote as '\'' (close, escaped quote,
// reopen), so a'b becomes 'a'\''b'.
std::string quoted(const std::filesystem::path& path) {
  std::string text = "'";
  for (const char c : path.string()) {
    if (c == '\'') {
      text += "'\\''";
    } else {
      text += c;
    }
  }
  return text + "'";
}

}  // namespace

// Any failure gives nullopt: popen failing, or a non-zero exit status. Output read from a failed
// command is dropped.
std::optional<std::string> run_command(const std::string& command) {
  struct Close {
    void operator()(FILE* f) const { pclose(f); }
  };
  FILE* raw = popen(command.c_str(), "r");
  if (raw == nullptr) return std::nullopt;
  std::string output;
  std::array<char, 4096> buffer{};
  // Reads in 4096-byte chunks until fread returns 0 at end of output.
  while (const auto n = std::fread(buffer.data(), 1, buffer.size(), raw))
    output.append(buffer.data(), n);
  const int status = pclose(raw);
  if (status != 0) return std::nullopt;
  return output;
}

std::optional<PdfInfo> pdf_info(const std::filesystem::path& pdf) {
  // A field missing from pdfinfo's output stays at zero in the result.
  const auto text = run_command("pdfinfo " + quoted(pdf) + " 2>/dev/null");
  if (!text) return std::nullopt;
  PdfInfo info;
  std::istringstream lines(*text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.starts_with("Pages:")) {
      // Skips the six characters of the label and reads the count that follows.
      std::istringstream(line.substr(6)) >> info.pages;
    } else if (line.starts_with("Page size:")) {
      // "Page size:      164.41 x 283.46 pts"
      std::istringstream size(line.substr(10));
      std::string by;
      // `by` swallows the "x" between the two numbers; the trailing "pts" is never read.
      size >> info.width_pt >> by >> info.height_pt;
    }
  }
  return info;
}

std::optional<Raster> Raster::render(const std::filesystem::path& pdf, int dpi) {
  const auto stem = std::filesystem::temp_directory_path() /
                    ("korva-raster-" + std::to_string(::getpid()) + "-" +
                     std::to_string(reinterpret_cast<std::uintptr_t>(&pdf)));
  // -singlefile renders only the first page and makes pdftoppm write `stem` plus ".ppm" with no
  // page number.
  if (!run_command("pdftoppm -r " + std::to_string(dpi) + " -singlefile " + quoted(pdf) + " " +
                   quoted(stem))) {
    return std::nullopt;
  }
  const auto ppm = std::filesystem::path(stem.string() + ".ppm");
  std::ifstream in(ppm, std::ios::binary);
  std::string magic;
  int width = 0, height = 0, max = 0;
  in >> magic >> width >> height >> max;
  // Consumes the single whitespace byte after the maximum value so the read below starts at the
  // first pixel.
  in.get();
  Raster raster;
  raster.width_ = width;
  raster.height_ = height;
  raster.dpi_ = dpi;
  raster.rgb_.resize(static_cast<std::size_t>(width) * height * 3);
  in.read(reinterpret_cast<char*>(raster.rgb_.data()),
          static_cast<std::streamsize>(raster.rgb_.size()));
  // Accepts only 8-bit binary RGB whose pixel data was read in full; the temporary file is removed
  // whatever the outcome.
  const bool complete = magic == "P6" && max == 255 && in.good();
  std::filesystem::remove(ppm);
  if (!complete) return std::nullopt;
  return raster;
}

Rgb Raster::at(int x, int y) const {
  // Row-major, three bytes per pixel.
  const auto* p = &rgb_[(static_cast<std::size_t>(y) * width_ + x) * 3];
  return {p[0], p[1], p[2]};
}

// Pixels per point are dpi / 72, so at 144 dpi the point (10, 5) lands on pixel (20, 10). A point
// past the right or bottom edge is clamped to the last column or row.
Rgb Raster::at_pt(double x_pt, double y_pt) const {
  const auto x = static_cast<int>(std::floor(x_pt * dpi_ / 72));
  const auto y = static_cast<int>(std::floor(y_pt * dpi_ / 72));
  return at(std::min(x, width_ - 1), std::min(y, height_ - 1));
}

bool close_to(const Rgb& seen, const Rgb& expected) {
  return std::abs(seen.r - expected.r) <= 24 && std::abs(seen.g - expected.g) <= 24 &&
         std::abs(seen.b - expected.b) <= 24;
}

}  // namespace korva::print::testing
