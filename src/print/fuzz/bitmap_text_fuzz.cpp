// The fast reader of print_receipt_silent's argument text against the general JSON reader:
// whenever the fast reader takes a text, the general one must read the very same bitmap.
// The input is tried as it is, and once more with the bytes after its first NUL packed as
// the pixels the way the bridge sends them (the bytes before it being the argument JSON).
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>

#include "platform/packed_bytes.hpp"
#include "print/bitmap_args.hpp"
#include "print/bitmap_text.hpp"

namespace {

void check(std::string_view text) {
  const auto plain = korva::print::read_plain_receipt_bitmap(text);
  const auto decoded = korva::print::decode_receipt_bitmap_text(text);
  if (!plain) return;
  // The general reader: packed members back as numbers, then the JSON document.
  const auto args = korva::platform::read_args_text(korva::print::kPrintCommand, text);
  if (!args) std::abort();
  const auto general = korva::print::decode_receipt_bitmap(*args);
  if (!general || !decoded) std::abort();
  for (const auto* other : {&*general, &*decoded}) {
    if (other->pixels != plain->pixels || other->width != plain->width ||
        other->height != plain->height || other->height_mm != plain->height_mm ||
        other->printer_name != plain->printer_name) {
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  check(input);
  if (const auto nul = input.find('\0'); nul != std::string_view::npos) {
    const std::span<const std::uint8_t> pixels(data + nul + 1, size - nul - 1);
    check(std::string(input.substr(0, nul)) +
          korva::platform::packed_member_text("pixels", pixels));
  }
  return 0;
}
