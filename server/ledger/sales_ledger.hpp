#pragma once
// Items' sales counts (products.sales_count). They move only here, each change one row of
// product_sales_movements with the count after it, under its source (an order), items in id
// order, in the caller's transaction.
#include <cstdint>
#include <vector>

#include "core/scope.hpp"
#include "db/database.hpp"
#include "ledger/movement.hpp"

namespace korva::server::ledger {

struct SalesLine {
  std::int64_t product_id = 0;
  std::int64_t quantity = 0;  // signed
};

// Throws not_found("商品不存在") for an item outside the store, refused("商品销量不足") when
// a count would drop below zero.
void add_sales(WriteTx& tx, const StoreScope& store, std::vector<SalesLine> lines,
               const Source& source, std::int64_t now);

// Takes back what every movement under `source` added.
void reverse_sales(WriteTx& tx, const StoreScope& store, const Source& source, std::int64_t now);

}  // namespace korva::server::ledger
