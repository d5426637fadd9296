#pragma once
// The stock ledger. An item's stock changes only here: each change is a document (inbound or
// outbound: a purchase, a count, a sale, an adjustment typed into the product form) with one
// movement per item holding the quantity, the unit price or cost, the stock after it, the
// operator and the time. Call inside the write transaction of the change that causes it, so
// the stock and its history never part.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/scope.hpp"
#include "db/database.hpp"
#include "ledger/movement.hpp"
#include "ledger/stock_kinds.hpp"

namespace korva::server::ledger {

// Whether an outbound movement may take the stock below zero. The caller chooses: a sale
// at the counter may sell what the books do not show yet, a transfer or a stock-out may not.
enum class StockFloor {
  kNone,  // any stock, also below zero
  kZero,  // refused("库存不足：name 当前库存 N") when an item would drop below zero
};

// What an inbound document does to the items' average cost (`products.cost_price_cents`).
enum class Costing {
  kKeep,           // nothing (returns, reversals, the product form: its cost is typed)
  kMovingAverage,  // each line: average_cost(stock before, cost, quantity, price), money.hpp
};

struct StockLine {
  std::int64_t product_id = 0;
  std::int64_t quantity = 0;     // at least 1; the direction gives the sign
  std::int64_t price_cents = 0;  // unit price or cost
};

struct StockEntry {
  Direction direction = Direction::kIn;
  std::string sub_type{};
  std::int64_t occurred_at = 0;               // when it happened (Unix seconds)
  std::optional<std::int64_t> operator_id{};  // account; its name is copied into the ledger
  std::string remark{};
  std::string source_type{};  // what caused it: "product", "order", … ("" for hand-made documents)
  std::optional<std::int64_t> source_id{};
  std::vector<StockLine> lines{};
  Costing costing = Costing::kKeep;  // ignored for outbound documents: they keep the cost
};

struct PostedStock {
  std::int64_t document_id = 0;
  std::string order_no{};  // "RK" (in) or "CK" (out), the local date, the document id
};

// Writes the document and its movements and moves every item's stock, items in id order (two
// tills posting the same items in another order wait instead of deadlocking). Throws
// not_found("商品不存在") when an item is not in the store, refused when `floor` stops it,
// std::invalid_argument for a quantity below 1.
PostedStock post_stock(WriteTx& tx, const StoreScope& store, const StockEntry& entry,
                       StockFloor floor, std::int64_t now, std::string_view timezone);

// How a reversal of stock is recorded: one document per direction needed, of kind sub_type.
struct StockReversal {
  std::string sub_type{};
  std::int64_t occurred_at = 0;
  std::optional<std::int64_t> operator_id{};
  std::string remark{};
};

// Undoes the net movement of every item under `source` in the store (documents recorded under
// the same source) and answers the documents written (none when the source nets to zero).
std::vector<PostedStock> reverse_stock(WriteTx& tx, const StoreScope& store, const Source& source,
                                       const StockReversal& reversal, StockFloor floor,
                                       std::int64_t now, std::string_view timezone);

// A movement as the ledger holds it (newest first in lists).
struct MovementRow {
  std::int64_t id = 0;
  std::int64_t document_id = 0;
  std::string order_no{};
  std::int64_t product_id = 0;
  std::string direction{};
  std::string sub_type{};
  std::int64_t quantity = 0;
  std::int64_t price_cents = 0;
  std::int64_t stock_after = 0;
  std::string operator_name{};
  std::int64_t occurred_at = 0;
  std::string remark{};
};

std::vector<MovementRow> product_movements(soci::session& sql, const StoreScope& store,
                                           std::int64_t product_id);

}  // namespace korva::server::ledger
