#pragma once
// The stock ledger. An item's stock changes only here: each change is a document (inbound or
// outbound: a purchase, a count, a sale, an adjustment typed into the product form) with one
// movement per item holding the quantity, the unit price or cost, the stock after it, the
// operator and the time. Call inside the write transaction of the change that causes it, so
// the stock and its history never part.
#include <soci/soci.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/scope.hpp"

namespace korva::server::product {

enum class Direction { kIn, kOut };

std::string_view direction_name(Direction direction);  // "in", "out"

// Kinds of movement (sub_type) written by the catalogue; the stock screens add their own.
inline constexpr std::string_view kStockInit = "init";           // 初始化库存入库
inline constexpr std::string_view kStockOtherIn = "other_in";    // 其他入库
inline constexpr std::string_view kStockOtherOut = "other_out";  // 其他出库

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
};

struct PostedStock {
  std::int64_t document_id = 0;
  std::string order_no{};  // "RK" (in) or "CK" (out), the local date, the document id
};

// Writes the document and its movements and moves every item's stock. Throws when an item is
// not in the store or a quantity is below 1.
PostedStock post_stock(soci::session& sql, const StoreScope& store, const StockEntry& entry,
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

}  // namespace korva::server::product
