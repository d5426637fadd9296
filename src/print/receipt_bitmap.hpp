#pragma once
// The receipt bitmap handed over by the interface and the outcome of printing it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "korva/result.hpp"

namespace korva::print {

// RGBA bytes, row by row from the top, 4 bytes a pixel, rows packed without padding
// (a canvas's image data). Colour is not premultiplied by alpha.
struct ReceiptBitmap {
  std::vector<std::uint8_t> pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t height_mm = 0;  // paper length; 0 is taken as 1 mm
  std::optional<std::string> printer_name;
};

struct PrintOutcome {
  bool ok = false;
  std::string message;

  friend bool operator==(const PrintOutcome&, const PrintOutcome&) = default;
};

PrintOutcome succeeded();
PrintOutcome failed(std::string message);

// The printer name without Unicode white space at either end.
std::string_view trim_white_space(std::string_view text);

// The trimmed printer name, or nothing when none was chosen (absent, null or blank).
std::optional<std::string> chosen_printer(const std::optional<std::string>& printer_name);

// width × 4 × height in decimal. Computed exactly: the product of two 32-bit sizes and 4
// does not fit in 64 bits, and a wrapped count could match a short buffer.
std::string expected_byte_count(std::uint32_t width, std::uint32_t height);

// The bitmap checks in their fixed order: an empty size first, then the byte count.
Status check_bitmap(std::uint32_t width, std::uint32_t height, std::size_t byte_count);

}  // namespace korva::print
