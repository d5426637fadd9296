#pragma once
// Every kind of stock movement (`sub_type`), its direction and its name. Each area writes its
// own kinds through post_stock(); the journal names a document by this table and shows a kind
// missing from it as the raw sub_type.
#include <optional>
#include <string>
#include <string_view>

namespace korva::server::ledger {

enum class Direction { kIn, kOut };

std::string_view direction_name(Direction direction);  // "in", "out"

// Inbound.
inline constexpr std::string_view kStockPurchase = "purchase";           // stock screens
inline constexpr std::string_view kStockInit = "init";                   // a new product's stock
inline constexpr std::string_view kStockReturn = "return";               // a refunded sale
inline constexpr std::string_view kStockOverflow = "overflow";           // stock screens
inline constexpr std::string_view kStockOtherIn = "other_in";            // screens, product form
inline constexpr std::string_view kStockDistributeIn = "distribute_in";  // between stores
// Outbound.
inline constexpr std::string_view kStockConsumeStore = "consume_store";    // sale at the counter
inline constexpr std::string_view kStockConsumeOnline = "consume_online";  // mini-mall sale
inline constexpr std::string_view kStockPointExchange = "point_exchange";  // points exchange
inline constexpr std::string_view kStockGroupBuy = "group_buy";            // group buying
inline constexpr std::string_view kStockDamage = "damage";                 // stock screens
inline constexpr std::string_view kStockOtherOut = "other_out";            // screens, product form
inline constexpr std::string_view kStockDistributeOut = "distribute_out";  // between stores

struct StockKind {
  std::string_view sub_type;
  Direction direction;
  std::string_view name;  // "采购入库", …
  bool by_hand;           // created on the stock screens' documents
};

// The kind of `sub_type`, or nullopt for one missing from the table.
std::optional<StockKind> stock_kind(std::string_view sub_type);
// Its name, or the raw sub_type when the table lacks it.
std::string stock_kind_name(std::string_view sub_type);

}  // namespace korva::server::ledger
