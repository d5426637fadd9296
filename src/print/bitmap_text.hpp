#pragma once
// A fast reader for the argument text of print_receipt_silent. A 438 × 1200 receipt is a
// JSON array of about two million numbers (8 MB of text); a general JSON document of it
// costs far more than the print itself. This reader takes the plain shape the interface
// sends straight into a byte buffer, and leaves everything else to the general reader
// (decode_receipt_bitmap), which gives the same result and the standard error texts.
// The shell's bridge sends the pixels packed after the JSON text (platform/packed_bytes.hpp);
// both readers unpack them straight into the bitmap's buffer.
#include <optional>
#include <string_view>

#include "korva/result.hpp"
#include "print/receipt_bitmap.hpp"

namespace korva::print {

// The bitmap when `args_text` is a JSON object whose members are exactly the keys of the
// command, each once, with plain values: `pixels` an array of integers 0–255 (or, instead,
// the one packed member after the object, which unpacks), the three sizes integers within
// 32 bits, `printerName` null or a string without escapes. Nothing for any other text,
// valid or not.
std::optional<ReceiptBitmap> read_plain_receipt_bitmap(std::string_view args_text);

// read_plain_receipt_bitmap, else the general reader on the parsed text (packed pixels still
// unpacked straight into the buffer). A text that is not JSON at all, or a packed member
// that does not unpack, gets an argument error.
Result<ReceiptBitmap> decode_receipt_bitmap_text(std::string_view args_text);

}  // namespace korva::print
