#pragma once
// The moving average cost of stock, part of the money module (core/money.cpp).
#include <cstdint>
#include <optional>

#include "core/money.hpp"

namespace korva::server {

// The average unit cost of two lots: (held × cost + added × price) ÷ (held + added), rounded
// once to the cent with halves up (1 at 10.00 and 2 at 10.01 -> 10.006… -> 10.01). A held
// count below 0 counts as 0 (nothing is left of the old lot, the new price is the cost).
// nullopt for a negative amount, an added count below 1 or a result beyond kMaxCents.
std::optional<Cents> average_cost(std::int64_t held, Cents cost, std::int64_t added, Cents price);

}  // namespace korva::server
