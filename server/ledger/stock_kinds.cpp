/*
 * Holds one fixed table of stock movement kinds and looks a kind up by sub_type with a linear
 * scan. stock_kind_name falls back to the raw sub_type when the scan finds nothing, so unlisted
 * kinds still display.
 */
#include "ledger/stock_kinds.hpp"

#include <array>

namespace korva::server::ledger {
namespace {

// Order matters only for duplicates: the first entry with a matching sub_type wins.
constexpr std::array kKinds = {
    StockKind{kStockPurchase, Direction::kIn, "采购入库", true},
    StockKind{kStockInit, Direction::kIn, "初始化库存入库", false},
    StockKind{kStockReturn, Direction::kIn, "退货入库", false},
    StockKind{kStockOverflow, Direction::kIn, "库存报溢", true},
    StockKind{kStockOtherIn, Direction::kIn, "其他入库", true},
    StockKind{kStockDistributeIn, Direction::kIn, "配销入库", false},
    StockKind{kStockConsumeStore, Direction::kOut, "销售出库-门店", false},
    StockKind{kStockConsumeOnline, Direction::kOut, "销售出库-网店", false},
    StockKind{kStockPointExchange, Direction::kOut, "积分兑换出库", false},
    StockKind{kStockGroupBuy, Direction::kOut, "拼团出库", false},
    StockKind{kStockDamage, Direction::kOut, "报损出库", true},
    StockKind{kStockOtherOut, Direction::kOut, "其他出库", true},
    StockKind{kStockDistributeOut, Direction::kOut, "配销出库", false},
};

}  // namespace

std::string_view direction_name(Direction direction) {
  return direction == Direction::kIn ? "in" : "out";
}

std::optional<StockKind> stock_kind(std::string_view sub_type) {
  for (const auto& kind : kKinds) {
    if (kind.sub_type == sub_type) return kind;
  }
  return std::nullopt;
}

std::string stock_kind_name(std::string_view sub_type) {
  const auto kind = stock_kind(sub_type);
  // "purchase" gives its name from the table, while an unlisted "foo" comes back as "foo".
  return std::string(kind ? kind->name : sub_type);
}

}  // namespace korva::server::ledger
