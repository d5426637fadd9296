/*
 * Reads a store's orders, their lines with the staff they credited and their top-up credits, and
 * makes the two changes this area writes to an order row. list_orders builds one set of conditions
 * twice through a lambda: first for a COUNT, then for the page of rows with the member and
 * operator joins, and runs both through the connection's statement cache. The other readers take
 * the store id from StoreScope in their own SQL. mark_refunded and mark_deleted are conditional
 * UPDATE … RETURNING statements in the caller's WriteTx, and report whether a row matched.
 */
#include "areas/order/order_repo.hpp"

#include <map>
#include <utility>

#include "db/query.hpp"
#include "db/row_reader.hpp"
#include "db/statement_cache.hpp"

namespace korva::server::order {
namespace {

// Order numbers are "YYMMDD" and a 4-digit daily sequence; mobiles have 11 digits (is_mobile).
constexpr std::size_t kOrderNumberLength = 10;
constexpr std::size_t kMobileLength = 11;

// A LIKE pattern matching `words` anywhere, with '!' as the escape character.
std::string contains_pattern(std::string_view words) {
  // Example: "a%b" becomes "%a!%b%". The '!' is escaped too, so a typed '!' stays a plain
  // character. list_orders only calls this with non-empty words.
  std::string out = "%";
  for (const char c : words) {
    if (c == '%' || c == '_' || c == '!') out += '!';
    out += c;
  }
  out += '%';
  return out;
}

// read_order reads these by position (0 to 25), so moving or adding a column needs the same change
// there. mb.avatar and a.name come from kOrderJoins, so any query selecting these columns must
// append those joins.
constexpr const char* kOrderColumns =
    "o.id, o.order_number, o.type, o.member_id, o.member_name, o.member_mobile, mb.avatar, "
    "a.name, o.payment_name, o.total_original_cents, o.deduct_cents, o.grade_discount_cents, "
    "o.change_give_cents, o.coupon_id, o.coupon_name, o.coupon_discount_cents, o.integral_used, "
    "o.integral_deduct_cents, o.balance_cents, o.card_deduct_cents, o.pay_cents, "
    "o.integral_earned, o.remark, o.images, o.refunded_at, o.created_at";

// LEFT JOINs keep walk-in orders and orders whose operator account has no row in the result.
constexpr const char* kOrderJoins =
    " LEFT JOIN members mb ON mb.id = o.member_id LEFT JOIN accounts a ON a.id = o.operator_id";

// Maps by column index, in the order of kOrderColumns.
OrderRow read_order(const soci::row& raw) {
  const RowReader r(raw);
  OrderRow o;
  o.id = r.integer(0);
  o.order_number = r.text(1);
  o.type = static_cast<int>(r.integer(2));
  // Optional, for orders sold without a member record. The name and mobile typed for a walk-in are
  // still read as text below.
  o.member_id = r.optional_integer(3);
  o.member_name = r.text(4);
  o.member_mobile = r.text(5);
  o.member_avatar = r.text(6);
  o.operator_name = r.text(7);
  o.payment_name = r.text(8);
  o.total_original_cents = r.integer(9);
  o.deduct_cents = r.integer(10);
  o.grade_discount_cents = r.integer(11);
  o.change_give_cents = r.integer(12);
  o.coupon_id = r.integer(13);
  o.coupon_name = r.text(14);
  o.coupon_discount_cents = r.integer(15);
  o.integral_used = r.integer(16);
  o.integral_deduct_cents = r.integer(17);
  o.balance_cents = r.integer(18);
  o.card_deduct_cents = r.integer(19);
  o.pay_cents = r.integer(20);
  o.integral_earned = r.integer(21);
  o.remark = r.text(22);
  o.images = r.text(23);
  // Stays empty until a refund sets it. The receipt's refund line is chosen from this field.
  o.refunded_at = r.optional_integer(24);
  o.created_at = r.integer(25);
  return o;
}

}  // namespace

OrderPage list_orders(Database& db, soci::session& sql, const StoreScope& store,
                      const OrderFilter& filter) {
  // The COUNT and the page query below run through this cache, which is kept per connection.
  auto& queries = db.per_connection<StatementCache>(sql);
  // The conditions of the filter; `joins` go between the FROM and them.
  const auto filtered = [&](Query& q, std::string_view joins) {
    // Both queries are built from the same store scope, so the total and the rows always cover the
    // same orders.
    q.from("orders o", store);
    if (!joins.empty()) q.join(joins);
    // Soft-deleted orders are left out of the list, as they are from find_order.
    q.where("o.deleted_at IS NULL");
    if (filter.member_id) q.where("o.member_id = ").value(*filter.member_id);
    if (filter.created) {
      // Both ends are inclusive, so [first, last] covers every second from first to last.
      q.where("o.created_at >= ").value(filter.created->first);
      q.where("o.created_at <= ").value(filter.created->second);
    }
    // Without words the search type adds no condition, and only the member and time filters apply.
    if (filter.words.empty()) return;
    // Words as long as a whole mobile or order number can only be one (mobiles have 11
    // digits, order numbers at most 10 characters): found by equality through an index.
    switch (filter.search) {
      case SearchType::kMobile:
        // With whole_mobile_only even short words are matched by equality. For example "1370000"
        // then finds nothing, so a caller without the phone key cannot find a mobile digit by
        // digit.
        if (filter.whole_mobile_only || filter.words.size() >= kMobileLength) {
          q.where("o.member_mobile = ").value(filter.words);
        } else {
          q.where("o.member_mobile LIKE ").value(contains_pattern(filter.words)).sql(" ESCAPE '!'");
        }
        break;
      case SearchType::kName:
        q.where("o.member_name LIKE ").value(contains_pattern(filter.words)).sql(" ESCAPE '!'");
        break;
      case SearchType::kOrderNumber:
        // A 10-character number is compared whole. Shorter words, such as a date prefix, fall back
        // to a contains match.
        if (filter.words.size() >= kOrderNumberLength) {
          q.where("o.order_number = ").value(filter.words);
        } else {
          q.where("o.order_number LIKE ").value(contains_pattern(filter.words)).sql(" ESCAPE '!'");
        }
        break;
    }
  };

  // The count runs without the joins, because its conditions read only columns of o.
  OrderPage page;
  Query count("SELECT COUNT(*)");
  filtered(count, {});
  queries.first_row(count, [&](const soci::row& raw) { page.total = RowReader(raw).integer(0); });
  // Skips the row query when the page starts past the total. With a total of 4 and a page size of
  // 10, page 9 gives 4 <= 80, so it returns no rows but a total of 4. An empty result gives 0 <= 0
  // on page 1.
  if (page.total <= (filter.page - 1) * filter.page_size) return page;

  Query rows(std::string("SELECT ") + kOrderColumns);
  filtered(rows, kOrderJoins);
  // Newest first by the time made (ties by id): the search index is read backwards and
  // stops at the page.
  rows.sql(" ORDER BY o.created_at DESC, o.id DESC").page(filter.page, filter.page_size);
  // Rows are appended in the query's order, so the page keeps newest first.
  queries.rows(rows, [&](const soci::row& raw) { page.rows.push_back(read_order(raw)); });
  return page;
}

// The store and deleted_at conditions make another store's order and a deleted one answer the same
// as an id that does not exist.
std::optional<OrderRow> find_order(soci::session& sql, const StoreScope& store, std::int64_t id) {
  const long long store_id = store.store_id();
  const long long order_id = id;
  soci::row raw;
  sql << std::string("SELECT ") + kOrderColumns + " FROM orders o" + kOrderJoins +
             " WHERE o.id = :id AND o.store_id = :store AND o.deleted_at IS NULL",
      soci::use(order_id, "id"), soci::use(store_id, "store"), soci::into(raw);
  // got_data is false when no row matched, which becomes nullopt.
  if (!sql.got_data()) return std::nullopt;
  return read_order(raw);
}

std::vector<OrderLine> order_lines(soci::session& sql, const StoreScope& store,
                                   const std::vector<std::int64_t>& order_ids) {
  std::vector<OrderLine> out;
  // An empty id list returns before anything is prepared.
  if (order_ids.empty()) return out;
  const long long store_id = store.store_id();
  // Bound by reference into both statements below. Assigning it before each execute is what points
  // them at the next order.
  long long order_id = 0;
  // One prepared statement per kind of row, run once per order of the page.
  soci::row line_raw;
  soci::statement lines =
      (sql.prepare << "SELECT id, order_id, type, product_id, product_name, list_price_cents, "
                      "price_cents, number, total_cents FROM order_lines WHERE order_id = :id "
                      "AND store_id = :store ORDER BY line_no",
       soci::use(order_id, "id"), soci::use(store_id, "store"), soci::into(line_raw));
  soci::row staff_raw;
  soci::statement staff =
      (sql.prepare << "SELECT c.order_line_id, c.staff_id, a.name, c.performance_cents, "
                      "c.commission_cents FROM commission_records c LEFT JOIN accounts a ON a.id "
                      "= c.staff_id WHERE c.order_id = :id AND c.store_id = :store AND c.kind = "
                      "'deal' ORDER BY c.order_line_id, c.id",
       soci::use(order_id, "id"), soci::use(store_id, "store"), soci::into(staff_raw));
  for (const auto id : order_ids) {
    order_id = id;
    // Maps line id to its index in out for this order only. A staff row whose line is not among
    // this order's lines is skipped below.
    std::map<std::int64_t, std::size_t> by_id;
    // execute(false) runs the query without fetching. The fetch loop then reads line_raw row by
    // row.
    lines.execute(false);
    while (lines.fetch()) {
      const RowReader r(line_raw);
      by_id[r.integer(0)] = out.size();
      out.push_back({.id = r.integer(0),
                     .order_id = r.integer(1),
                     .type = static_cast<int>(r.integer(2)),
                     .product_id = r.integer(3),
                     .product_name = r.text(4),
                     .list_price_cents = r.integer(5),
                     .price_cents = r.integer(6),
                     .number = r.integer(7),
                     .total_cents = r.integer(8)});
    }
    // Only 'deal' commission rows are read, so rows of any other kind under the order never appear
    // in a line's staff.
    staff.execute(false);
    while (staff.fetch()) {
      const RowReader r(staff_raw);
      const auto it = by_id.find(r.integer(0));
      if (it == by_id.end()) continue;
      out[it->second].staffs.push_back({.staff_id = r.integer(1),
                                        .staff_name = r.text(2),
                                        .performance_cents = r.integer(3),
                                        .commission_cents = r.integer(4)});
    }
  }
  return out;
}

// Entries come in insertion order (r.id). product_id is empty for a credit put on the balance. The
// product price comes from a LEFT JOIN on products.
std::vector<Recharge> order_recharges(soci::session& sql, const StoreScope& store,
                                      std::int64_t order_id) {
  const long long store_id = store.store_id();
  const long long id = order_id;
  std::vector<Recharge> out;
  soci::rowset<soci::row> rows =
      (sql.prepare << "SELECT r.product_id, r.name, r.number, r.amount_cents, p.price_cents FROM "
                      "order_recharges r LEFT JOIN products p ON p.id = r.product_id WHERE "
                      "r.order_id = :id AND r.store_id = :store ORDER BY r.id",
       soci::use(id, "id"), soci::use(store_id, "store"));
  for (const auto& raw : rows) {
    const RowReader r(raw);
    out.push_back({.product_id = r.optional_integer(0),
                   .name = r.text(1),
                   .number = r.integer(2),
                   .amount_cents = r.integer(3),
                   .product_price_cents = r.integer(4)});
  }
  return out;
}

// The refunded_at IS NULL condition means only an update that finds the order unrefunded can set
// the mark. RETURNING gives a row only when the update matched, and got_data reports it. A missing
// order and an already refunded one both give false; the caller tells them apart with find_order.
bool mark_refunded(WriteTx& tx, const StoreScope& store, std::int64_t id, std::int64_t operator_id,
                   std::int64_t now) {
  const long long store_id = store.store_id();
  const long long order_id = id;
  const long long who = operator_id;
  const long long at = now;
  // Receives the RETURNING id. Only whether a row came back is used.
  long long marked = 0;
  tx.sql() << "UPDATE orders SET refunded_at = :now, refund_operator_id = :operator WHERE id = "
              ":id AND store_id = :store AND refunded_at IS NULL AND deleted_at IS NULL "
              "RETURNING id",
      soci::use(at, "now"), soci::use(who, "operator"), soci::use(order_id, "id"),
      soci::use(store_id, "store"), soci::into(marked);
  return tx.sql().got_data();
}

// Matches only a live order of the store that is already refunded. An unrefunded order, or a
// second delete, gives false.
bool mark_deleted(WriteTx& tx, const StoreScope& store, std::int64_t id, std::int64_t now) {
  const long long store_id = store.store_id();
  const long long order_id = id;
  const long long at = now;
  long long marked = 0;
  tx.sql() << "UPDATE orders SET deleted_at = :now WHERE id = :id AND store_id = :store AND "
              "refunded_at IS NOT NULL AND deleted_at IS NULL RETURNING id",
      soci::use(at, "now"), soci::use(order_id, "id"), soci::use(store_id, "store"),
      soci::into(marked);
  return tx.sql().got_data();
}

}  // namespace korva::server::order
