#pragma once
// Whether a sale may take a product's stock below zero: one per-store setting, read by the deal
// engine in the transaction of every sale and changed on the stock screens. Refused until the
// store allows it.
#include <soci/soci.h>

#include <cstdint>

#include "core/scope.hpp"

namespace korva::server::stock {

bool sells_below_zero(soci::session& sql, const StoreScope& store);
void set_sells_below_zero(soci::session& sql, const StoreScope& store, bool allowed,
                          std::int64_t now);

}  // namespace korva::server::stock
