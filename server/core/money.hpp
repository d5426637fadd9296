#pragma once
// Money is kept as exact integer cents; the wire carries decimal yuan. This module is the one
// place for amounts: reading yuan, applying a rate, spreading a total over lines, and writing
// an amount in the form its response key has on the wire.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korva::server {

// The largest amount kept, either sign: 90 trillion yuan.
inline constexpr std::int64_t kMaxCents = 9'000'000'000'000'000;

// An amount of money in cents. Arithmetic that would leave ±kMaxCents answers nullopt.
class Cents {
 public:
  constexpr Cents() = default;
  constexpr explicit Cents(std::int64_t value) : value_(value) {}
  [[nodiscard]] constexpr std::int64_t value() const { return value_; }
  friend constexpr auto operator<=>(Cents, Cents) = default;

  [[nodiscard]] std::optional<Cents> plus(Cents other) const;
  [[nodiscard]] std::optional<Cents> minus(Cents other) const;
  [[nodiscard]] std::optional<Cents> times(std::int64_t count) const;

 private:
  std::int64_t value_ = 0;
};

// A rate in per-mille: 850 is 85 % of the amount (a discount of 8.5 折).
// amount × rate ÷ 1000 with halves rounded up: 12.35 at 850‰ is 10.4975 → 10.50, 0.05 at
// 500‰ is 0.025 → 0.03. nullopt for a negative amount or rate, or a result beyond kMaxCents.
std::optional<Cents> apply_rate(Cents amount, std::int64_t per_mille);

// Spreads `total` over lines in proportion to `weights` (their amounts, usually) by largest
// remainder: every line gets its share rounded down, and the cents left go one each to the
// lines with the largest remainders (the earlier line on a tie), so the shares always add up
// to the total. Lines of weight 0 get 0. nullopt for a negative total or weight, weights
// summing beyond kMaxCents, or a total above 0 with no line of positive weight.
std::optional<std::vector<Cents>> allocate(Cents total, std::span<const std::int64_t> weights);

// "12", "12.5", "-0.05", "12.50" -> cents. More than two decimals, exponents, blanks
// inside or values beyond ±kMaxCents give nullopt.
std::optional<std::int64_t> parse_yuan(std::string_view text);

// A discount in 折 with at most two decimals as per-mille: "8.5" -> 850, "8.55" -> 855,
// "10" -> 1000. Signs, exponents and values above 10 折 give nullopt.
std::optional<std::int64_t> parse_discount(std::string_view text);
// 850 -> JSON number 8.5.
nlohmann::json discount_json(std::int64_t per_mille);

// How an amount goes on the wire; each response key names its form where it is written
// (`money_json(row.balance_cents, Wire::kText)`), as the record it belongs to defines it.
enum class Wire {
  kNumber,  // JSON number of yuan: 1250 -> 12.5 (the shortest decimal that reads back exactly)
  kText,    // two-decimal string: 1250 -> "12.50"
};
nlohmann::json money_json(std::int64_t cents, Wire wire);

// 1250 -> JSON number 12.5 (money_json with Wire::kNumber).
nlohmann::json yuan(std::int64_t cents);

// 1250 -> "12.50".
std::string yuan_text(std::int64_t cents);

}  // namespace korva::server
