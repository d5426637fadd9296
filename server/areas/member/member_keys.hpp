#pragma once
// Search keys of a member. The words filter of the member list finds a name, card number
// or mobile by its beginning, and a card number or mobile also by its ending (the last
// digits a customer tells the cashier), each through one index range: card numbers are
// compared with ASCII letters upper-cased (plates are typed either way), endings through
// the reversed text.
#include <string>
#include <string_view>

namespace korva::server::member {

std::string upper_ascii(std::string_view text);

// Reverses UTF-8 text by character (code point). Invalid sequences are kept byte by byte.
std::string reverse_utf8(std::string_view text);

// Every text that starts with `prefix` lies in [low, high) under byte-wise comparison.
struct PrefixRange {
  std::string low;
  std::string high;
};
PrefixRange prefix_range(std::string_view prefix);

// True for a non-empty text of ASCII digits only.
bool all_digits(std::string_view text);

}  // namespace korva::server::member
