#pragma once
// The work of one silent print, done on the UI thread: check the bitmap, draw it on the
// 58 mm page and hand the page to the named printer.
#include <cstdint>
#include <string>
#include <vector>

#include "korva/result.hpp"
#include "print/print_system.hpp"

namespace korva::print {

struct PrintJob {
  std::vector<std::uint8_t> pixels;  // RGBA, as in ReceiptBitmap
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t height_mm = 0;
  std::string printer;  // trimmed, not empty
};

// Stops at the first failure, in this order: empty size, wrong byte count, image not
// created, unknown printer, printing failed. The error is the cashier's message.
Status run_print_job(PrintSystem& system, PrintJob job);

}  // namespace korva::print
