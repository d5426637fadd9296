#pragma once
// Reading the argument object of print_receipt_silent: `pixels`, `width`, `height`,
// `heightMm` (required) and `printerName` (text, null or absent). Other keys are ignored.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <vector>

#include "korva/result.hpp"
#include "print/receipt_bitmap.hpp"

namespace korva::print {

inline constexpr const char* kPrintCommand = "print_receipt_silent";
inline constexpr const char* kListCommand = "list_printers";

// `args` is the call's argument value (null when the page sent none). The error is the
// bridge's standard argument-error text naming the key and the command.
Result<ReceiptBitmap> decode_receipt_bitmap(const nlohmann::json& args);

// The same with the pixel bytes given apart (they crossed the bridge packed); a `pixels`
// member of `args` is then not read.
Result<ReceiptBitmap> decode_receipt_bitmap(const nlohmann::json& args,
                                            std::vector<std::uint8_t> pixels);

}  // namespace korva::print
