#pragma once
// Printing by the server after a trade: in cloud mode with automatic printing on, the order's
// receipt goes to the store's bound cloud printer once the trade is stored.
#include <cstdint>

#include "core/context.hpp"

namespace korva::server::receipt {

// Call after the trade's transaction committed. Never throws: the trade is stored whatever
// the printer does, and a failure is only logged.
void print_after_trade(Ctx& ctx, std::int64_t order_id) noexcept;

}  // namespace korva::server::receipt
