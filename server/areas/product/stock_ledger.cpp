/*
 * Posts stock changes and reads them back per item. post_stock inserts one document for the entry,
 * gives it an order number built from its generated id, then for each line moves the product's
 * stock and records a movement holding the stock after that change. A line with quantity below 1,
 * or for an item outside the store, throws invalid_argument. Lines before it have already been
 * written in the same session by then.
 */
#include "areas/product/stock_ledger.hpp"

#include <stdexcept>

#include "core/local_time.hpp"
#include "db/row_reader.hpp"

namespace korva::server::product {
namespace {

// The operator's name is copied onto the document and movements. No operator, or no matching
// account, gives an empty name.
std::string operator_name(soci::session& sql, const std::optional<std::int64_t>& account_id) {
  if (!account_id) return {};
  std::string name;
  const std::int64_t id = *account_id;
  sql << "SELECT name FROM accounts WHERE id = :id", soci::use(id), soci::into(name);
  return sql.got_data() ? name : std::string();
}

// The order number is "RK" for in and "CK" for out, then the local date of `at` with its dashes
// removed, then the id padded with zeros to six digits. Id 42 ends in "000042", and an id of seven
// digits or more is kept whole.
std::string order_no(Direction direction, std::int64_t document_id, std::int64_t at,
                     std::string_view timezone) {
  std::string date = format_local_date(at, timezone);
  std::erase(date, '-');
  std::string number = std::to_string(document_id);
  if (number.size() < 6) number.insert(0, 6 - number.size(), '0');
  return (direction == Direction::kIn ? "RK" : "CK") + date + number;
}

}  // namespace

// This text is what the direction columns of documents and movements hold.
std::string_view direction_name(Direction direction) {
  return direction == Direction::kIn ? "in" : "out";
}

PostedStock post_stock(soci::session& sql, const StoreScope& store, const StockEntry& entry,
                       std::int64_t now, std::string_view timezone) {
  const std::int64_t store_id = store.store_id();
  const std::string direction(direction_name(entry.direction));
  const std::string who = operator_name(sql, entry.operator_id);
  const std::int64_t operator_id = entry.operator_id.value_or(0);
  soci::indicator operator_ind = entry.operator_id ? soci::i_ok : soci::i_null;
  const std::int64_t source_id = entry.source_id.value_or(0);
  soci::indicator source_ind = entry.source_id ? soci::i_ok : soci::i_null;

  PostedStock posted;
  // order_no is inserted empty because the number embeds the id that only this insert produces.
  // The UPDATE below fills it in.
  sql << "INSERT INTO stock_documents (store_id, order_no, direction, sub_type, occurred_at, "
         "operator_id, "
         "operator_name, remark, source_type, source_id, created_at) VALUES (:s, '', :d, :t, :at, "
         ":op, :opname, "
         ":remark, :stype, :sid, :now) RETURNING id",
      soci::use(store_id), soci::use(direction), soci::use(entry.sub_type),
      soci::use(entry.occurred_at), soci::use(operator_id, operator_ind), soci::use(who),
      soci::use(entry.remark), soci::use(entry.source_type), soci::use(source_id, source_ind),
      soci::use(now), soci::into(posted.document_id);
  posted.order_no = order_no(entry.direction, posted.document_id, entry.occurred_at, timezone);
  sql << "UPDATE stock_documents SET order_no = :no WHERE id = :id", soci::use(posted.order_no),
      soci::use(posted.document_id);

  for (const auto& line : entry.lines) {
    // The check runs before this line's stock update, but earlier lines of the same entry are
    // already applied.
    if (line.quantity < 1) throw std::invalid_argument("stock movement quantity below 1");
    const std::int64_t delta = entry.direction == Direction::kIn ? line.quantity : -line.quantity;
    long long stock_after = 0;
    // Stock changes by delta in place, and RETURNING gives the new level: stock 5 with an out line
    // of 2 yields 3, which the movement records as stock_after. There is no deleted_at condition,
    // so deleted items still take movements.
    sql << "UPDATE products SET stock = stock + :delta, updated_at = :now WHERE id = :id AND "
           "store_id = :s "
           "RETURNING stock",
        soci::use(delta), soci::use(now), soci::use(line.product_id), soci::use(store_id),
        soci::into(stock_after);
    // No row came back, so the id is not an item of this store.
    if (!sql.got_data())
      throw std::invalid_argument("stock movement for an item outside the store");
    sql << "INSERT INTO stock_movements (store_id, document_id, product_id, direction, sub_type, "
           "quantity, "
           "price_cents, stock_after, operator_id, operator_name, occurred_at, remark, created_at) "
           "VALUES (:s, :doc, "
           ":p, :d, :t, :q, :price, :after, :op, :opname, :at, :remark, :now)",
        soci::use(store_id), soci::use(posted.document_id), soci::use(line.product_id),
        soci::use(direction), soci::use(entry.sub_type), soci::use(line.quantity),
        soci::use(line.price_cents), soci::use(stock_after), soci::use(operator_id, operator_ind),
        soci::use(who), soci::use(entry.occurred_at), soci::use(entry.remark), soci::use(now);
  }
  return posted;
}

// Every movement of the item in this store, newest first by movement id, each carrying its
// document's order number from the join.
std::vector<MovementRow> product_movements(soci::session& sql, const StoreScope& store,
                                           std::int64_t product_id) {
  const std::int64_t store_id = store.store_id();
  std::vector<MovementRow> out;
  soci::rowset<soci::row> rows =
      (sql.prepare << "SELECT m.id, m.document_id, d.order_no, m.product_id, m.direction, "
                      "m.sub_type, m.quantity, "
                      "m.price_cents, m.stock_after, m.operator_name, m.occurred_at, m.remark FROM "
                      "stock_movements m "
                      "JOIN stock_documents d ON d.id = m.document_id "
                      "WHERE m.store_id = :s AND m.product_id = :p ORDER BY m.id DESC",
       soci::use(store_id), soci::use(product_id));
  for (const auto& raw : rows) {
    const RowReader r(raw);
    out.push_back({.id = r.integer(0),
                   .document_id = r.integer(1),
                   .order_no = r.text(2),
                   .product_id = r.integer(3),
                   .direction = r.text(4),
                   .sub_type = r.text(5),
                   .quantity = r.integer(6),
                   .price_cents = r.integer(7),
                   .stock_after = r.integer(8),
                   .operator_name = r.text(9),
                   .occurred_at = r.integer(10),
                   .remark = r.text(11)});
  }
  return out;
}

}  // namespace korva::server::product
