// The fast reader of print_receipt_silent's argument text against the general JSON reader:
// whenever the fast reader takes a text, the general one must read the very same bitmap.
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>

#include "print/bitmap_args.hpp"
#include "print/bitmap_text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto plain = korva::print::read_plain_receipt_bitmap(text);
  const auto decoded = korva::print::decode_receipt_bitmap_text(text);
  if (!plain) return 0;
  const auto args = nlohmann::json::parse(text, nullptr, false);
  if (args.is_discarded()) std::abort();
  const auto general = korva::print::decode_receipt_bitmap(args);
  if (!general || !decoded) std::abort();
  for (const auto* other : {&*general, &*decoded}) {
    if (other->pixels != plain->pixels || other->width != plain->width ||
        other->height != plain->height || other->height_mm != plain->height_mm ||
        other->printer_name != plain->printer_name) {
      std::abort();
    }
  }
  return 0;
}
