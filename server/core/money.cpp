/*
 * Implements the cents arithmetic and decimal reading declared in the header. Each operation
 * widens to a 128-bit integer, so a sum, product or scaled value cannot overflow before it is
 * checked against ±kMaxCents. parse_fixed is the one digit reader behind both parse_yuan and
 * parse_discount, each with its own limit. The JSON writers give whole values as integers and
 * other values as doubles of yuan or 折.
 */
#include "core/money.hpp"

#include <algorithm>
#include <numeric>

#include "core/average_cost.hpp"

namespace korva::server {
namespace {

// __extension__ keeps a pedantic build from warning about the non-standard 128-bit type.
__extension__ using Wide = __int128;

bool in_range(Wide value) { return value >= -Wide{kMaxCents} && value <= Wide{kMaxCents}; }

// Digits with an optional fraction of at most `places` significant decimals (trailing zeros
// beyond are fine): the value in units of 10^-places, nullopt on anything else.
std::optional<std::int64_t> parse_fixed(std::string_view text, int places, std::int64_t limit) {
  if (text.empty() || text.size() > 24) return std::nullopt;
  std::size_t at = 0;
  std::int64_t scale = 1;
  // scale is 10^places: 100 for two places.
  for (int i = 0; i < places; ++i) scale *= 10;
  std::int64_t whole = 0;
  std::size_t digits = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
    whole = whole * 10 + (text[at] - '0');
    // Checking whole against limit / scale keeps whole * scale from overflowing; the fraction is
    // added later and checked at the end.
    if (whole > limit / scale) return std::nullopt;
    ++at;
    ++digits;
  }
  std::int64_t fraction = 0;
  int decimals = 0;
  // A bare fraction is read: ".5" gives 50 at two places. "5." gives 500, since the integer digit
  // counts.
  if (at < text.size() && text[at] == '.') {
    ++at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      if (decimals == places) {
        if (text[at] != '0') return std::nullopt;  // "1.230" is fine, "1.234" is not
      } else {
        fraction = fraction * 10 + (text[at] - '0');
        ++decimals;
      }
      ++at;
      ++digits;
    }
  }
  // This refuses trailing text, inner blanks and a lone ".", which has no digits.
  if (at != text.size() || digits == 0) return std::nullopt;
  // Short fractions are padded: "12.5" has fraction 5 with one decimal, so fraction becomes 50 and
  // the value 1250.
  for (int i = decimals; i < places; ++i) fraction *= 10;
  const std::int64_t value = whole * scale + fraction;
  if (value > limit) return std::nullopt;
  return value;
}

}  // namespace

std::optional<Cents> Cents::plus(Cents other) const {
  const Wide sum = Wide{value_} + other.value_;
  if (!in_range(sum)) return std::nullopt;
  return Cents(static_cast<std::int64_t>(sum));
}

std::optional<Cents> Cents::minus(Cents other) const {
  const Wide difference = Wide{value_} - other.value_;
  if (!in_range(difference)) return std::nullopt;
  return Cents(static_cast<std::int64_t>(difference));
}

std::optional<Cents> Cents::times(std::int64_t count) const {
  // count may be negative; the sign of the product is bounded like any other result.
  const Wide product = Wide{value_} * count;
  if (!in_range(product)) return std::nullopt;
  return Cents(static_cast<std::int64_t>(product));
}

std::optional<Cents> apply_rate(Cents amount, std::int64_t per_mille) {
  if (amount.value() < 0 || per_mille < 0) return std::nullopt;
  // Both factors are non-negative here, so adding 500 before the truncating division rounds halves
  // up. A rate above 1000 is accepted and gives more than the amount.
  const Wide scaled = (Wide{amount.value()} * per_mille + 500) / 1000;
  if (!in_range(scaled)) return std::nullopt;
  return Cents(static_cast<std::int64_t>(scaled));
}

std::optional<Cents> average_cost(std::int64_t held, Cents cost, std::int64_t added, Cents price) {
  if (cost.value() < 0 || price.value() < 0 || added < 1) return std::nullopt;
  // A held count of zero or below counts as no stock, so the average is then just the new price.
  const Wide units = Wide{held > 0 ? held : 0} + added;
  const Wide value = Wide{held > 0 ? held : 0} * cost.value() + Wide{added} * price.value();
  Wide average = value / units;
  // Held 2 at 100 and added 1 at 105: value 305, units 3, quotient 101 with remainder 2; 2 * 2 >=
  // 3, so the result is 102.
  if (value % units * 2 >= units) ++average;  // halves up
  if (!in_range(average)) return std::nullopt;
  return Cents(static_cast<std::int64_t>(average));
}

std::optional<std::vector<Cents>> allocate(Cents total, std::span<const std::int64_t> weights) {
  if (total.value() < 0) return std::nullopt;
  Wide sum = 0;
  for (const auto weight : weights) {
    if (weight < 0) return std::nullopt;
    sum += weight;
    // With the sum bounded by kMaxCents, total * weight stays within 128 bits below.
    if (sum > kMaxCents) return std::nullopt;
  }
  std::vector<Cents> shares(weights.size());
  // A zero total gives all zeros even when every weight is 0.
  if (total.value() == 0) return shares;
  if (sum == 0) return std::nullopt;
  std::vector<Wide> remainders(weights.size());
  std::int64_t given = 0;
  for (std::size_t i = 0; i < weights.size(); ++i) {
    const Wide exact = Wide{total.value()} * weights[i];
    shares[i] = Cents(static_cast<std::int64_t>(exact / sum));
    remainders[i] = exact % sum;
    given += shares[i].value();
  }
  std::vector<std::size_t> order(weights.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // The sort is stable and descending, so among equal remainders the earlier line comes first.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return remainders[a] > remainders[b]; });
  // Fewer cents are left than there are lines of positive weight.
  for (std::int64_t left = total.value() - given, i = 0; left > 0; --left, ++i) {
    auto& share = shares[order[static_cast<std::size_t>(i)]];
    share = Cents(share.value() + 1);
  }
  return shares;
}

std::optional<std::int64_t> parse_yuan(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    // A lone sign leaves empty text, which parse_fixed refuses. kMaxCents bounds the magnitude, so
    // either sign stays within range.
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  const auto cents = parse_fixed(text, 2, kMaxCents);
  if (!cents) return std::nullopt;
  return negative ? -*cents : *cents;
}

std::optional<std::int64_t> parse_discount(std::string_view text) {
  // Hundredths of 折 are thousandths of the price.
  return parse_fixed(text, 2, 1000);
}

nlohmann::json discount_json(std::int64_t per_mille) {
  // Whole 折 come out as integers: 800 gives 8, and 855 gives the double 8.55.
  if (per_mille % 100 == 0) return per_mille / 100;
  return static_cast<double>(per_mille) / 100.0;
}

nlohmann::json money_json(std::int64_t cents, Wire wire) {
  return wire == Wire::kText ? nlohmann::json(yuan_text(cents)) : yuan(cents);
}

nlohmann::json yuan(std::int64_t cents) {
  // 1200 gives the integer 12, and 1250 gives the double 12.5.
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
  // The fraction always has two digits: 5 cents gives "0.05".
  out += static_cast<char>('0' + rest / 10);
  out += static_cast<char>('0' + rest % 10);
  return out;
}

}  // namespace korva::server
