/*
 * Decides the stock floor for sales: only a stored JSON true under allow_negative_stock lifts it
 * to none, while absent, false, 1 and strings keep the zero floor.
 */
#include "areas/stock/stock_settings.hpp"

#include "areas/store/store_settings.hpp"

namespace korva::server::stock {

ledger::StockFloor sale_stock_floor(soci::session& sql, const StoreScope& store) {
  const auto value = store::get_setting(sql, store, kAllowNegativeStock);
  return value && value->is_boolean() && value->get<bool>() ? ledger::StockFloor::kNone
                                                            : ledger::StockFloor::kZero;
}

}  // namespace korva::server::stock
