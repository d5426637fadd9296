/*
 * Walks bytes one UTF-8 sequence at a time through sequence_length; validation stops at the first
 * bad sequence and lossy conversion repairs it. Percent escapes are decoded into raw bytes without
 * checking their encoding.
 */
#include "frontend/text.hpp"

#include <cstddef>
#include <cstdint>

namespace korva::frontend {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed sequence starting at `pos`, or the number of bytes forming the
// maximal ill-formed prefix (as a negative value) when it is not well-formed.
int sequence_length(std::string_view s, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
  const std::uint8_t lead = byte(pos);
  if (lead < 0x80) return 1;
  int need = 0;
  // lo and hi bound only the first continuation byte: E0 and F0 raise the floor to shut out
  // overlong forms, while ED and F4 lower the ceiling to shut out surrogates and values past
  // U+10FFFF.
  std::uint8_t lo = 0x80;
  std::uint8_t hi = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
  } else if (lead == 0xE0) {
    need = 2;
    lo = 0xA0;
  } else if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) {
    need = 2;
  } else if (lead == 0xED) {
    need = 2;
    hi = 0x9F;
  } else if (lead == 0xF0) {
    need = 3;
    lo = 0x90;
  } else if (lead >= 0xF1 && lead <= 0xF3) {
    need = 3;
  } else if (lead == 0xF4) {
    need = 3;
    hi = 0x8F;
  } else {
    // Continuation bytes and C0, C1 and F5..FF can never lead a sequence, so one byte is reported
    // ill-formed.
    return -1;
  }
  for (int i = 1; i <= need; ++i) {
    const std::size_t at = pos + static_cast<std::size_t>(i);
    // Returning -i counts the lead and its i-1 good continuations: E2 82 at the end of input gives
    // -2, one replacement for both bytes.
    if (at >= s.size()) return -i;
    const std::uint8_t b = byte(at);
    const std::uint8_t min = i == 1 ? lo : 0x80;
    const std::uint8_t max = i == 1 ? hi : 0xBF;
    if (b < min || b > max) return -i;
  }
  return need + 1;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const int len = sequence_length(bytes, pos);
    if (len < 0) return false;
    pos += static_cast<std::size_t>(len);
  }
  return true;
}

std::string to_utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const int len = sequence_length(bytes, pos);
    if (len > 0) {
      out.append(bytes.substr(pos, static_cast<std::size_t>(len)));
      pos += static_cast<std::size_t>(len);
    } else {
      out.append(kReplacement);
      // Skipping only the ill-formed prefix lets the byte that broke it start the next sequence:
      // E0 80 yields two replacements, because 80 is below E0's floor A0 and is then read as a
      // lead.
      pos += static_cast<std::size_t>(-len);
    }
  }
  return out;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both hex digits must be present. A decoded byte is never rescanned, so %2541 yields the text
    // %41 and is not decoded twice.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int hi = hex_value(text[i + 1]);
      const int lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace korva::frontend
