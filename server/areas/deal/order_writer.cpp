/*
 * Writes a priced deal into orders, order_lines and the ledgers, all through the caller's WriteTx.
 * write_order fixes the order of the steps. The order row comes first so every later row can point
 * at its id. Then come the coupon redemption, the lines, goods stock and sales, the card postings
 * from post_cards, the member's balance, points and totals, and the commissions. Last, a per-store
 * daily order number is stored back on the row. deal.lines, result.lines, deal.pricing.lines and
 * staff are read by the same index i, so they must have the same length and order.
 */
#include "areas/deal/order_writer.hpp"

#include <map>

#include "areas/coupon/held_coupon_repo.hpp"
#include "areas/deal/card_deal_writer.hpp"
#include "areas/stock/sales_rule.hpp"
#include "core/api_error.hpp"
#include "core/local_time.hpp"
#include "ledger/commission_ledger.hpp"
#include "ledger/member_ledger.hpp"
#include "ledger/member_totals.hpp"
#include "ledger/sales_ledger.hpp"
#include "ledger/stock_ledger.hpp"

namespace korva::server::deal {
namespace {

// The cap matches the four-digit sequence part of the order number.
constexpr std::int64_t kDailyOrders = 9999;

// Inserts the order header and returns its new id; order_number is left unset here and write_order
// fills it in at the end.
std::int64_t insert_order(WriteTx& tx, const StoreScope& store, const OrderWrite& order,
                          std::int64_t now) {
  const auto& r = order.result;
  const auto& m = order.deal.member;
  const auto store_id = store.store_id();
  const auto brand_id = store.brand_id();
  const auto type = static_cast<int>(order.request.kind);
  auto member_id = m.id.value_or(0);
  // Walk-ins bind member_id as NULL through the indicator instead of storing 0; the payment id
  // below works the same way.
  soci::indicator member_ind = m.id ? soci::i_ok : soci::i_null;
  auto payment_id = order.deal.payment_id.value_or(0);
  soci::indicator payment_ind = order.deal.payment_id ? soci::i_ok : soci::i_null;
  auto operator_id = order.operator_id;
  // The image list is stored as dumped JSON array text.
  const nlohmann::json images = order.request.images;
  const auto images_text = images.dump();
  const auto coupon_id = r.coupon_id;
  std::string coupon_name;
  // The coupon's name is copied from the member's held coupon whose id matches; when none matches
  // (for example coupon_id 0), the name stays empty.
  for (const auto& held : order.deal.held_coupons) {
    if (held.id == r.coupon_id) coupon_name = held.coupon.fields.name;
  }
  // integral_used counts the points spent as a cash deduction plus the points spent on an
  // exchange, so 50 and 90 are stored as 140.
  const auto points_used = r.use_integral + r.exchange_points;
  std::int64_t id = 0;
  tx.sql() << "INSERT INTO orders (store_id, brand_id, type, member_id, member_name, "
              "member_mobile, operator_id, payment_id, payment_name, total_original_cents, "
              "deduct_cents, grade_discount_cents, change_give_cents, coupon_id, coupon_name, "
              "coupon_discount_cents, integral_used, integral_deduct_cents, balance_cents, "
              "card_deduct_cents, pay_cents, integral_earned, remark, images, created_at) VALUES "
              "(:store, :brand, :type, :member, :member_name, :member_mobile, :operator, "
              ":payment, :payment_name, :original, :deduct, :grade, :give, :coupon, :coupon_name, "
              ":coupon_discount, :used, :integral, :balance, :card, :pay, :earned, :remark, "
              ":images, :created) RETURNING id",
      soci::use(store_id, "store"), soci::use(brand_id, "brand"), soci::use(type, "type"),
      soci::use(member_id, member_ind, "member"), soci::use(m.name, "member_name"),
      soci::use(m.mobile, "member_mobile"), soci::use(operator_id, "operator"),
      soci::use(payment_id, payment_ind, "payment"),
      soci::use(order.deal.payment_name, "payment_name"),
      soci::use(r.total_original_cents, "original"), soci::use(r.total_deduct_cents, "deduct"),
      soci::use(r.grade_discount_cents, "grade"), soci::use(r.change_give_cents, "give"),
      soci::use(coupon_id, "coupon"), soci::use(coupon_name, "coupon_name"),
      soci::use(r.coupon_discount_cents, "coupon_discount"), soci::use(points_used, "used"),
      soci::use(r.integral_deduct_cents, "integral"), soci::use(r.balance_deduct_cents, "balance"),
      soci::use(r.card_deduct_cents, "card"), soci::use(r.pay_cents, "pay"),
      soci::use(r.points_earned, "earned"), soci::use(order.request.remark, "remark"),
      soci::use(images_text, "images"), soci::use(now, "created"), soci::into(id);
  return id;
}

// Prepares one INSERT and rebinds its variables for each line; the ids returned follow line order,
// which post_cards and post_commissions rely on when they index by i.
std::vector<std::int64_t> insert_lines(WriteTx& tx, const StoreScope& store, std::int64_t order_id,
                                       const OrderWrite& order) {
  std::vector<std::int64_t> ids;
  const auto store_id = store.store_id();
  int line_no = 0;
  int type = 0;
  std::int64_t product_id = 0, list_price = 0, price = 0, number = 0, total = 0, amount = 0,
               cost = 0, id = 0, card = 0, item = 0;
  // Both card indicators are reset for every line, so a line without a held card never inherits
  // the previous line's ids.
  soci::indicator card_ind = soci::i_null, item_ind = soci::i_null;
  std::string name;
  soci::statement insert =
      (tx.sql().prepare << "INSERT INTO order_lines (order_id, store_id, line_no, type, "
                           "product_id, product_name, list_price_cents, price_cents, number, "
                           "total_cents, amount_cents, cost_cents, member_card_id, "
                           "member_card_item_id) VALUES (:order_id, :store, :line_no, :type, "
                           ":product, :name, :list_price, :price, :number, :total, :amount, "
                           ":cost, :card, :item) RETURNING id",
       soci::use(order_id, "order_id"), soci::use(store_id, "store"), soci::use(line_no, "line_no"),
       soci::use(type, "type"), soci::use(product_id, "product"), soci::use(name, "name"),
       soci::use(list_price, "list_price"), soci::use(price, "price"), soci::use(number, "number"),
       soci::use(total, "total"), soci::use(amount, "amount"), soci::use(cost, "cost"),
       soci::use(card, card_ind, "card"), soci::use(item, item_ind, "item"), soci::into(id));
  for (std::size_t i = 0; i < order.deal.lines.size(); ++i) {
    const auto& line = order.deal.lines[i];
    const auto& priced = order.result.lines[i];
    const auto& input = order.deal.pricing.lines[i];
    line_no = static_cast<int>(i + 1);
    type = static_cast<int>(line.kind);
    product_id = line.product_id;
    name = line.name;
    list_price = line.list_price_cents;
    price = priced.unit_price_cents;
    number = input.number;
    // total is the unit price times the quantity, while amount is the priced line amount after
    // discounts: 3 at 3000 gives a total of 9000.
    total = priced.unit_price_cents * input.number;
    amount = priced.amount_cents;
    // The cost is stored for the whole line: unit cost times quantity.
    cost = line.cost_cents * input.number;
    card = line.member_card_id.value_or(0);
    card_ind = line.member_card_id ? soci::i_ok : soci::i_null;
    item = line.member_card_item_id.value_or(0);
    item_ind = line.member_card_item_id ? soci::i_ok : soci::i_null;
    // execute(true) runs the statement and fetches the RETURNING id into id.
    insert.execute(true);
    ids.push_back(id);
  }
  return ids;
}

// Aggregates lines per product so that a product repeated over several lines posts one stock line
// and one sales line.
void post_goods(WriteTx& tx, const StoreScope& store, std::int64_t order_id,
                const OrderWrite& order, std::int64_t now) {
  std::map<std::int64_t, ledger::StockLine> stock;
  std::map<std::int64_t, std::int64_t> sold;
  for (std::size_t i = 0; i < order.deal.lines.size(); ++i) {
    const auto& line = order.deal.lines[i];
    const auto number = order.deal.pricing.lines[i].number;
    // goods 0 lines post nothing; any other non-zero value counts toward sales.
    if (line.goods == 0) continue;  // cards, top-ups, items of another store's card
    sold[line.product_id] += number;
    if (line.goods != 1) continue;  // services keep no stock
    auto& entry = stock[line.product_id];
    // The first line seen for a product fixes the stock price; later lines of the same product
    // only add quantity. Exchange lines use the list price, because their priced unit price is not
    // a cash price.
    if (entry.quantity == 0) {
      entry.product_id = line.product_id;
      entry.price_cents = line.kind == LineKind::kExchange ? line.list_price_cents
                                                           : order.result.lines[i].unit_price_cents;
    }
    entry.quantity += number;
  }
  // This source is used for the sales posting; the stock entry carries its own source fields.
  const ledger::Source source{"order", order_id};
  if (!stock.empty()) {
    const bool exchange = order.request.kind == DealKind::kExchange;
    ledger::StockEntry entry{.direction = ledger::Direction::kOut,
                             .sub_type = std::string(exchange ? ledger::kStockPointExchange
                                                              : ledger::kStockConsumeStore),
                             .occurred_at = now,
                             .operator_id = order.operator_id,
                             .remark = exchange ? "积分兑换出库" : "销售出库",
                             .source_type = "order",
                             .source_id = order_id};
    for (const auto& [id, line] : stock) entry.lines.push_back(line);
    // When the store may not sell below zero, the kZero floor makes post_stock refuse a line whose
    // stock would go negative, which rolls the deal back.
    const auto floor = stock::sells_below_zero(tx.sql(), store) ? ledger::StockFloor::kNone
                                                                : ledger::StockFloor::kZero;
    ledger::post_stock(tx, store, entry, floor, now, order.timezone);
  }
  if (!sold.empty()) {
    std::vector<ledger::SalesLine> lines;
    // std::map yields the products in ascending id order, each with its summed quantity.
    for (const auto& [id, quantity] : sold) lines.push_back({id, quantity});
    ledger::add_sales(tx, store, std::move(lines), source, now);
  }
}

// Returns the member's balance after the order, or 0 for a walk-in. The starting value is the
// balance post_cards reported when a card credited the member, otherwise the balance loaded with
// the member. append_balance then answers the new balance: 10000 minus a 3000 deduction gives
// 7000.
std::int64_t post_member(WriteTx& tx, const StoreScope& store, std::int64_t order_id,
                         const OrderWrite& order, std::optional<std::int64_t> credited,
                         std::int64_t now) {
  const auto& member = order.deal.member;
  if (!member.id) return 0;
  const auto& r = order.result;
  const auto id = *member.id;
  const auto kind = order.request.kind;
  std::int64_t balance = credited.value_or(member.balance_cents);
  if (r.balance_deduct_cents > 0) {
    balance = ledger::append_balance(tx, store, id,
                                     {ledger::kConsume, -r.balance_deduct_cents, "order", order_id,
                                      order.operator_id, "余额抵扣"},
                                     now);
  }
  if (r.use_integral > 0) {
    ledger::append_points(
        tx, store, id,
        {ledger::kConsume, -r.use_integral, "order", order_id, order.operator_id, "积分抵现"}, now);
  }
  // A points shortfall on an exchange is re-thrown as refused("积分不足"); any other error passes
  // through unchanged.
  if (r.exchange_points > 0) {
    try {
      ledger::append_points(
          tx, store, id,
          {ledger::kConsume, -r.exchange_points, "order", order_id, order.operator_id, "积分兑换"},
          now);
    } catch (const ApiError& error) {
      if (error.code() == ErrorCode::kRefused) throw refused("积分不足");
      throw;
    }
  }
  if (r.points_earned > 0) {
    ledger::append_points(
        tx, store, id,
        {ledger::kEarn, r.points_earned, "order", order_id, order.operator_id, "消费获得积分"},
        now);
  }
  // Card sales and top-ups add what was paid to the recharge totals only; they count neither
  // consumption nor a visit.
  if (kind == DealKind::kOpenCard || kind == DealKind::kTopUp || kind == DealKind::kTopUpCounts) {
    if (r.pay_cents > 0) {
      ledger::add_member_totals(tx, store, id,
                                {.recharge_cents = r.pay_cents,
                                 .occurred_at = now,
                                 .source_type = "order",
                                 .source_id = order_id},
                                now);
    }
    return balance;
  }
  if (kind == DealKind::kExchange) return balance;  // a visit paid with points only
  // All other kinds count one visit, with consumption equal to cash paid plus balance and points
  // deductions: 5000 + 3000 + 200 gives 8200. Card deductions are not included.
  ledger::add_member_totals(
      tx, store, id,
      {.consume_cents = r.pay_cents + r.balance_deduct_cents + r.integral_deduct_cents,
       .consume_times = 1,
       .occurred_at = now,
       .source_type = "order",
       .source_id = order_id},
      now);
  return balance;
}

// The coupon applied is used by this order, only while it is still unused: another till that
// used it first makes this deal roll back.
void redeem_coupon(WriteTx& tx, const StoreScope& store, std::int64_t order_id,
                   const OrderWrite& order, std::int64_t now) {
  const auto& r = order.result;
  // Nothing is redeemed without a coupon or without a chosen member.
  if (r.coupon_id == 0 || !order.deal.member.id) return;
  if (!coupon::redeem(tx, store, *order.deal.member.id, r.coupon_id, order_id,
                      r.coupon_discount_cents, now)) {
    throw refused("优惠券已被使用或已过期");
  }
}

// Lines without staff are skipped; line_ids[i] ties each earning to the order_lines row inserted
// for that line.
void post_commissions(WriteTx& tx, const StoreScope& store, std::int64_t order_id,
                      const std::vector<std::int64_t>& line_ids, const OrderWrite& order,
                      std::int64_t now) {
  std::vector<ledger::LineEarnings> earnings;
  for (std::size_t i = 0; i < order.deal.lines.size(); ++i) {
    if (order.staff[i].empty()) continue;
    const auto& line = order.deal.lines[i];
    earnings.push_back({line_ids[i], line.commission_kind, line.commission_object, order.staff[i]});
  }
  if (!earnings.empty()) ledger::record_commissions(tx, store, order_id, earnings, now);
}

}  // namespace

// The local date "YYYY-MM-DD" is cut into "YYMMDD", which serves both as the counter's day key (as
// an integer) and as the number's prefix.
std::string next_order_number(WriteTx& tx, const StoreScope& store, std::int64_t now,
                              const std::string& timezone) {
  const auto date = format_local_date(now, timezone);  // YYYY-MM-DD
  const auto yymmdd = date.substr(2, 2) + date.substr(5, 2) + date.substr(8, 2);
  const int day = std::stoi(yymmdd);
  const auto store_id = store.store_id();
  int last = 0;
  // The upsert creates the day's counter at 1 or increments it inside the transaction, so the
  // first order of a day gets 1 and the next one 2.
  tx.sql() << "INSERT INTO order_number_counters (store_id, day, last) VALUES (:store, :day, 1) "
              "ON CONFLICT (store_id, day) DO UPDATE SET last = order_number_counters.last + 1 "
              "RETURNING last",
      soci::use(store_id, "store"), soci::use(day, "day"), soci::into(last);
  if (last > kDailyOrders) throw refused("今日订单已达 9999 笔上限，请明天再开单");
  auto sequence = std::to_string(last);
  // The sequence is zero-padded to four digits: 7 becomes "0007" after the YYMMDD prefix.
  return yymmdd + std::string(4 - sequence.size(), '0') + sequence;
}

WrittenOrder write_order(WriteTx& tx, const StoreScope& store, const OrderWrite& order,
                         std::int64_t now) {
  WrittenOrder out;
  out.order_id = insert_order(tx, store, order, now);
  // The coupon is redeemed right after the header, so a coupon another till has already used
  // refuses the deal before any lines are written.
  redeem_coupon(tx, store, out.order_id, order, now);
  const auto line_ids = insert_lines(tx, store, out.order_id, order);
  post_goods(tx, store, out.order_id, order, now);
  // The balance post_cards credits is handed on, so post_member starts from the credited balance
  // rather than the stale one loaded with the member.
  const auto credited = post_cards(tx, store, out.order_id, line_ids, order, now);
  out.balance_after_cents = post_member(tx, store, out.order_id, order, credited, now);
  post_commissions(tx, store, out.order_id, line_ids, order, now);
  // The number is taken after every step that can refuse the deal.
  out.order_number = next_order_number(tx, store, now, order.timezone);
  const auto store_id = store.store_id();
  // Filtering on store_id as well keeps the update inside the current store.
  tx.sql() << "UPDATE orders SET order_number = :number WHERE id = :id AND store_id = :store",
      soci::use(out.order_number, "number"), soci::use(out.order_id, "id"),
      soci::use(store_id, "store");
  return out;
}

}  // namespace korva::server::deal
