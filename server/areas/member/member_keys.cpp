#include "areas/member/member_keys.hpp"

#include <vector>

namespace korva::server::member {
namespace {

// Length of the UTF-8 sequence starting with `lead`, or 1 for a stray byte.
std::size_t sequence_length(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC2) return 2;
  return 1;
}

}  // namespace

std::string upper_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string reverse_utf8(std::string_view text) {
  std::vector<std::string_view> characters;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t length = sequence_length(static_cast<unsigned char>(text[at]));
    if (at + length > text.size()) length = 1;
    for (std::size_t i = 1; i < length; ++i) {
      if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) {
        length = 1;
        break;
      }
    }
    characters.push_back(text.substr(at, length));
    at += length;
  }
  std::string out;
  out.reserve(text.size());
  for (auto it = characters.rbegin(); it != characters.rend(); ++it) out.append(*it);
  return out;
}

PrefixRange prefix_range(std::string_view prefix) {
  // U+10FFFF, the largest character: valid UTF-8 (PostgreSQL checks bound text) and above
  // every character that can follow the prefix.
  return {std::string(prefix), std::string(prefix) + "\xF4\x8F\xBF\xBF"};
}

bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace korva::server::member
