/*
 * Builds a ReceiptBitmap from print_receipt_silent's argument object, taking the pixel bytes
 * either from that object or from the caller; both paths then read the sizes and printer name
 * through one helper.
 */
#include "print/bitmap_args.hpp"

#include <utility>

#include "platform/command_args.hpp"

namespace korva::print {

namespace {

// Reads width, height, heightMm, then printerName; the first failure is returned and later keys go
// unread.
Result<ReceiptBitmap> decode_sizes_and_name(const platform::CommandArgs& reader,
                                            std::vector<std::uint8_t> pixels) {
  auto width = reader.u32("width");
  if (!width) return fail(width.error());
  auto height = reader.u32("height");
  if (!height) return fail(height.error());
  auto height_mm = reader.u32("heightMm");
  if (!height_mm) return fail(height_mm.error());
  auto printer_name = reader.optional_string("printerName");
  if (!printer_name) return fail(printer_name.error());
  return ReceiptBitmap{std::move(pixels), *width, *height, *height_mm, std::move(*printer_name)};
}

}  // namespace

Result<ReceiptBitmap> decode_receipt_bitmap(const nlohmann::json& args) {
  const platform::CommandArgs reader(kPrintCommand, args);
  // A missing or malformed pixels member fails before any size is read.
  auto pixels = reader.bytes("pixels");
  if (!pixels) return fail(pixels.error());
  return decode_sizes_and_name(reader, std::move(*pixels));
}

Result<ReceiptBitmap> decode_receipt_bitmap(const nlohmann::json& args,
                                            std::vector<std::uint8_t> pixels) {
  return decode_sizes_and_name(platform::CommandArgs(kPrintCommand, args), std::move(pixels));
}

}  // namespace korva::print
