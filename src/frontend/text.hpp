#pragma once
// Byte-level text helpers shared by the resolver and the marker reader.
#include <string>
#include <string_view>

namespace korva::frontend {

// True when `bytes` is well-formed UTF-8 (no overlongs, no surrogates, at most U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// `bytes` with every maximal ill-formed subsequence replaced by U+FFFD.
std::string to_utf8_lossy(std::string_view bytes);

// Decodes %XX escapes (either hex case); a "%" not followed by two hex digits stays as is.
// The result is raw bytes and may not be UTF-8.
std::string percent_decode(std::string_view text);

}  // namespace korva::frontend
