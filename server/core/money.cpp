#include "core/money.hpp"

#include <cstdlib>

namespace korva::server {

std::optional<std::int64_t> parse_yuan(std::string_view text) {
  constexpr std::int64_t kLimit = 9'000'000'000'000'000;  // cents
  if (text.empty() || text.size() > 24) return std::nullopt;
  bool negative = false;
  std::size_t at = 0;
  if (text[at] == '-' || text[at] == '+') {
    negative = text[at] == '-';
    ++at;
  }
  std::int64_t whole = 0;
  std::size_t digits = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
    whole = whole * 10 + (text[at] - '0');
    if (whole > kLimit / 100) return std::nullopt;
    ++at;
    ++digits;
  }
  std::int64_t fraction = 0;
  std::size_t decimals = 0;
  if (at < text.size() && text[at] == '.') {
    ++at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      if (decimals == 2) {
        if (text[at] != '0') return std::nullopt;  // "1.230" is fine, "1.234" is not
      } else {
        fraction = fraction * 10 + (text[at] - '0');
        ++decimals;
      }
      ++at;
      ++digits;
    }
  }
  if (at != text.size() || digits == 0) return std::nullopt;
  for (std::size_t i = decimals; i < 2; ++i) fraction *= 10;
  const std::int64_t cents = whole * 100 + fraction;
  return negative ? -cents : cents;
}

nlohmann::json yuan(std::int64_t cents) {
  if (cents % 100 == 0) return cents / 100;
  return static_cast<double>(cents) / 100.0;
}

std::string yuan_text(std::int64_t cents) {
  const bool negative = cents < 0;
  const std::uint64_t magnitude =
      negative ? static_cast<std::uint64_t>(-(cents + 1)) + 1 : static_cast<std::uint64_t>(cents);
  std::string out = negative ? "-" : "";
  out += std::to_string(magnitude / 100);
  out += '.';
  const auto rest = magnitude % 100;
  out += static_cast<char>('0' + rest / 10);
  out += static_cast<char>('0' + rest % 10);
  return out;
}

}  // namespace korva::server
