#pragma once
// The store's stock rules that other areas read. Sales (the counter, the mini-mall, points
// exchanges) post their outbound movements with the floor this answers.
#include <soci/soci.h>

#include "core/scope.hpp"
#include "ledger/stock_ledger.hpp"

namespace korva::server::stock {

// Store setting: JSON true lets sales take an item below zero; absent or anything else
// refuses them ("库存不足：名称 当前库存 N"). Documents of the stock screens never may.
inline constexpr const char* kAllowNegativeStock = "allow_negative_stock";

ledger::StockFloor sale_stock_floor(soci::session& sql, const StoreScope& store);

}  // namespace korva::server::stock
