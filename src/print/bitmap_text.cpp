/*
 * Reads the argument text of print_receipt_silent in two tiers: a hand-written cursor over one
 * narrow JSON shape, and otherwise the nlohmann parser followed by the general decoder.
 * read_plain_receipt_bitmap walks the object with Plain and parses the pixel array straight into
 * the bitmap's byte vector. It tracks each key in a bitmask, so a duplicate key, an unknown key or
 * a missing size gives nothing. A packed tail from split_packed may carry the pixels instead of
 * the array. decode_receipt_bitmap_text tries that reader first and parses the JSON in full only
 * when it declines.
 */
#include "print/bitmap_text.hpp"

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/command_args.hpp"
#include "platform/packed_bytes.hpp"
#include "print/bitmap_args.hpp"

namespace korva::print {
namespace {

// A cursor over the text; every reader returns false for anything outside the plain shape.
class Plain {
 public:
  // Keeps raw pointers into the text, so its storage must outlive the cursor; a reader that fails
  // may leave p_ partly advanced, so every caller gives up after any false.
  explicit Plain(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  void skip_space() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
  }
  bool at_end() const { return p_ == end_; }

  bool take(char c) {
    skip_space();
    if (p_ == end_ || *p_ != c) return false;
    ++p_;
    return true;
  }

  // Skips white space but leaves the character in place, so the object loop can spot an empty
  // object without consuming the brace that take('}') expects later.
  bool peek(char c) {
    skip_space();
    return p_ != end_ && *p_ == c;
  }

  // An unsigned integer literal of JSON (no sign, fraction or exponent) up to `max`.
  bool unsigned_number(std::uint64_t max, std::uint64_t& out) {
    skip_space();
    if (p_ == end_ || *p_ < '0' || *p_ > '9') return false;
    // In JSON a leading zero is the whole number; the check after the branch rejects "01" because
    // a digit still follows.
    if (*p_ == '0') {
      ++p_;
      out = 0;
    } else {
      std::uint64_t value = 0;
      while (p_ != end_ && *p_ >= '0' && *p_ <= '9') {
        value = value * 10 + static_cast<std::uint64_t>(*p_ - '0');
        // The check after each digit keeps value at or below max before the next multiply, so
        // nothing can overflow; with max 255, "256" builds 2, 25, then 256 and fails on the third
        // digit.
        if (value > max) return false;
        ++p_;
      }
      out = value;
    }
    // A fraction, an exponent or a further digit ("01") is not plain.
    return p_ == end_ || (*p_ != '.' && *p_ != 'e' && *p_ != 'E' && (*p_ < '0' || *p_ > '9'));
  }

  // A string without escapes or control characters, valid UTF-8.
  bool plain_string(std::string_view& out) {
    skip_space();
    if (p_ == end_ || *p_ != '"') return false;
    const char* start = ++p_;
    // The scan stops at the first quote; since a backslash is refused, no quote can be escaped,
    // and any key or value with escapes sends the whole text to the general reader.
    while (p_ != end_ && *p_ != '"') {
      const auto byte = static_cast<unsigned char>(*p_);
      // Raw bytes below 0x20 are control characters, which JSON does not allow unescaped inside a
      // string.
      if (byte < 0x20 || byte == '\\') return false;
      ++p_;
    }
    if (p_ == end_) return false;
    out = std::string_view(start, static_cast<std::size_t>(p_ - start));
    ++p_;
    return is_utf8(out);
  }

  // Compares raw bytes with no check after the word: "nullx" matches "null", and the leftover "x"
  // then fails the caller's next take.
  bool literal(std::string_view word) {
    skip_space();
    if (static_cast<std::size_t>(end_ - p_) < word.size() ||
        std::string_view(p_, word.size()) != word) {
      return false;
    }
    p_ += word.size();
    return true;
  }

  bool bytes(std::vector<std::uint8_t>& out) {
    if (!take('[')) return false;
    out.clear();
    // Two to four characters a number: reserve for the common case to avoid regrowth.
    out.reserve(static_cast<std::size_t>(end_ - p_) / 3);
    // An empty array is accepted here and gives empty pixels; the size checks come later, in
    // check_bitmap.
    if (take(']')) return true;
    for (;;) {
      std::uint64_t value = 0;
      if (!unsigned_number(255, value)) return false;
      out.push_back(static_cast<std::uint8_t>(value));
      // A comma always requires another number, so "[1,]" fails in unsigned_number.
      if (take(',')) continue;
      return take(']');
    }
  }

 private:
  // Accepts only shortest-form UTF-8 with no surrogates and nothing above U+10FFFF. The lead byte
  // fixes the length, and C0, C1 and F5–FF are refused. The second byte's range narrows after E0
  // and F0 (no overlong forms), ED (no surrogates) and F4 (nothing above 10FFFF). Every later byte
  // must lie in 80–BF.
  static bool is_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
      const auto lead = static_cast<unsigned char>(text[i]);
      std::size_t length = 1;
      unsigned char low = 0x80;
      unsigned char high = 0xBF;
      if (lead < 0x80) {
        ++i;
        continue;
      }
      if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
      } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
      } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
      } else {
        return false;
      }
      // A sequence cut off by the end of the text fails.
      if (i + length > text.size()) return false;
      for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return false;
      }
      i += length;
    }
    return true;
  }

  const char* p_;
  const char* end_;
};

}  // namespace

std::optional<ReceiptBitmap> read_plain_receipt_bitmap(std::string_view args_text) {
  // args_json is the part parsed below; the packed tail is looked at only after the object has
  // closed.
  const auto [args_json, packed] = platform::split_packed(args_text);
  Plain in(args_json);
  if (!in.take('{')) return std::nullopt;
  ReceiptBitmap bitmap;
  // One bit per key, so a repeat is caught at its second appearance and the required set can be
  // checked with a single mask.
  enum : unsigned { kPixels = 1, kWidth = 2, kHeight = 4, kHeightMm = 8, kName = 16 };
  unsigned seen = 0;
  // Takes values up to 4294967295; "4294967296" fails and sends the text to the general reader.
  const auto u32 = [&in](std::uint32_t& out) {
    std::uint64_t value = 0;
    if (!in.unsigned_number(std::numeric_limits<std::uint32_t>::max(), value)) return false;
    out = static_cast<std::uint32_t>(value);
    return true;
  };
  if (!in.peek('}')) {
    for (;;) {
      std::string_view key;
      if (!in.plain_string(key) || !in.take(':')) return std::nullopt;
      // An unknown key leaves flag 0 and read false, so it fails below instead of being skipped.
      unsigned flag = 0;
      bool read = false;
      if (key == "pixels") {
        flag = kPixels;
        read = in.bytes(bitmap.pixels);
      } else if (key == "width") {
        flag = kWidth;
        read = u32(bitmap.width);
      } else if (key == "height") {
        flag = kHeight;
        read = u32(bitmap.height);
      } else if (key == "heightMm") {
        flag = kHeightMm;
        read = u32(bitmap.height_mm);
      } else if (key == "printerName") {
        flag = kName;
        std::string_view name;
        // null leaves printer_name as it was default-constructed.
        if (in.literal("null")) {
          read = true;
        } else if (in.plain_string(name)) {
          bitmap.printer_name = std::string(name);
          read = true;
        }
      }
      // For example, {"width":1,"width":2} is refused at the second width and falls back to the
      // general reader.
      if (!read || (seen & flag) != 0) return std::nullopt;
      seen |= flag;
      // After a comma another key is required, so a trailing comma fails in plain_string.
      if (in.take(',')) continue;
      break;
    }
  }
  if (!in.take('}')) return std::nullopt;
  in.skip_space();
  // Any text after the closing brace hands the whole input to the general reader.
  if (!in.at_end()) return std::nullopt;
  if (!packed.empty()) {
    // The pixels packed after the JSON text, and nothing else.
    const auto members = platform::read_packed_members(packed);
    // The tail must be exactly one member named pixels, the object must not also carry pixels, and
    // all three sizes must already be present.
    if (!members || members->size() != 1 || members->front().key != "pixels" ||
        (seen & kPixels) != 0 ||
        (seen & (kWidth | kHeight | kHeightMm)) != (kWidth | kHeight | kHeightMm)) {
      return std::nullopt;
    }
    // If unpacking fails, the fast reader gives nothing, and decode_receipt_bitmap_text then
    // reports the error.
    auto pixels = platform::unpack_bytes(members->front());
    if (!pixels) return std::nullopt;
    bitmap.pixels = std::move(*pixels);
    seen |= kPixels;
  }
  // printerName may be absent; the other four keys are required, whether the pixels came from the
  // object or from the tail.
  if ((seen & (kPixels | kWidth | kHeight | kHeightMm)) !=
      (kPixels | kWidth | kHeight | kHeightMm)) {
    return std::nullopt;
  }
  return bitmap;
}

// When the fast reader declines, the text is split and parsed again from the start, so a declined
// text costs two passes.
Result<ReceiptBitmap> decode_receipt_bitmap_text(std::string_view args_text) {
  if (auto plain = read_plain_receipt_bitmap(args_text)) return std::move(*plain);
  const auto [args_json, packed] = platform::split_packed(args_text);
  // With exceptions off, text that is not JSON yields a discarded value instead of throwing.
  auto args = nlohmann::json::parse(args_json, nullptr, /*allow_exceptions=*/false);
  if (args.is_discarded()) {
    return fail(platform::invalid_arg_text(kPrintCommand, "pixels", "the arguments are not JSON"));
  }
  // Packed pixels go straight into the bitmap; any other packed member is read as numbers.
  auto pixels = platform::put_packed_members_but(kPrintCommand, packed, "pixels", args);
  if (!pixels) return fail(pixels.error());
  // An outer error means a packed member did not unpack; an empty inner value means no packed
  // pixels came, so decode_receipt_bitmap reads the pixels from args.
  if (*pixels) return decode_receipt_bitmap(args, std::move(**pixels));
  return decode_receipt_bitmap(args);
}

}  // namespace korva::print
