#pragma once
// Orders as the order screens read them (written by the deal engine, areas/deal/), and the two
// changes this area makes to an order row: the refund mark, set by one conditional update so
// only one of two refunds at the same moment gets it, and the soft delete of refunded orders.
#include <soci/soci.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/scope.hpp"
#include "db/database.hpp"

namespace korva::server::order {

struct OrderRow {
  std::int64_t id = 0;
  std::string order_number{};
  int type = 0;
  std::optional<std::int64_t> member_id{};
  std::string member_name{};
  std::string member_mobile{};
  std::string member_avatar{};
  std::string operator_name{};
  std::string payment_name{};
  std::int64_t total_original_cents = 0;
  std::int64_t deduct_cents = 0;
  std::int64_t grade_discount_cents = 0;
  std::int64_t change_give_cents = 0;
  std::int64_t coupon_id = 0;
  std::string coupon_name{};
  std::int64_t coupon_discount_cents = 0;
  std::int64_t integral_used = 0;
  std::int64_t integral_deduct_cents = 0;
  std::int64_t balance_cents = 0;
  std::int64_t card_deduct_cents = 0;
  std::int64_t pay_cents = 0;
  std::int64_t integral_earned = 0;
  std::string remark{};
  std::string images{};  // JSON array as stored
  std::optional<std::int64_t> refunded_at{};
  std::int64_t created_at = 0;
};

struct LineStaff {
  std::int64_t staff_id = 0;
  std::string staff_name{};
  std::int64_t performance_cents = 0;
  std::int64_t commission_cents = 0;
};

struct OrderLine {
  std::int64_t id = 0;
  std::int64_t order_id = 0;
  int type = 0;
  std::int64_t product_id = 0;
  std::string product_name{};
  std::int64_t list_price_cents = 0;
  std::int64_t price_cents = 0;
  std::int64_t number = 0;
  std::int64_t total_cents = 0;
  std::vector<LineStaff> staffs{};  // what the line credited when it was sold
};

// What a top-up credited (recharge_products): the amount put on the balance (no product) or
// the uses of a service.
struct Recharge {
  std::optional<std::int64_t> product_id{};
  std::string name{};
  std::int64_t number = 0;
  std::int64_t amount_cents = 0;
  std::int64_t product_price_cents = 0;
};
std::vector<Recharge> order_recharges(soci::session& sql, const StoreScope& store,
                                      std::int64_t order_id);

enum class SearchType { kOrderNumber, kMobile, kName };

struct OrderFilter {
  SearchType search = SearchType::kOrderNumber;
  std::string words{};
  bool whole_mobile_only = false;  // callers who may not see mobiles find only a whole number
  std::optional<std::pair<std::int64_t, std::int64_t>> created{};  // [first, last] second
  std::optional<std::int64_t> member_id{};
  std::int64_t page = 1;
  std::int64_t page_size = 10;
};

struct OrderPage {
  std::vector<OrderRow> rows{};
  std::int64_t total = 0;
};

// The store's live orders, newest first.
OrderPage list_orders(Database& db, soci::session& sql, const StoreScope& store,
                      const OrderFilter& filter);
// A live order of the store (deleted ones and other stores' answer nothing).
std::optional<OrderRow> find_order(soci::session& sql, const StoreScope& store, std::int64_t id);
// The lines of the orders with their staff, in order and line order.
std::vector<OrderLine> order_lines(soci::session& sql, const StoreScope& store,
                                   const std::vector<std::int64_t>& order_ids);

// Sets the refund mark of a live, unrefunded order; false when another refund got it first
// or there is no such order (the caller tells which).
bool mark_refunded(WriteTx& tx, const StoreScope& store, std::int64_t id, std::int64_t operator_id,
                   std::int64_t now);
// Soft-deletes a refunded order; false when it is not a live refunded order of the store.
bool mark_deleted(WriteTx& tx, const StoreScope& store, std::int64_t id, std::int64_t now);

}  // namespace korva::server::order
