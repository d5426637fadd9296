/*
 * Posts stock documents: one header row, then for each line a conditional stock update that
 * answers the stock after and the cost before, an optional moving-average cost update, and one
 * movement row. reverse_stock sums the net of every movement under a source and posts it back
 * through post_stock as at most one inbound and one outbound document carrying the same source.
 * product_movements reads one item's movements back. All of it runs on the caller's transaction
 * session.
 */
#include "ledger/stock_ledger.hpp"

#include <algorithm>
#include <stdexcept>

#include "core/api_error.hpp"
#include "core/average_cost.hpp"
#include "core/local_time.hpp"
#include "db/row_reader.hpp"

namespace korva::server::ledger {
namespace {

// Answers an empty name both when no operator is given and when the id has no account row.
std::string operator_name(soci::session& sql, const std::optional<std::int64_t>& account_id) {
  if (!account_id) return {};
  std::string name;
  const long long id = *account_id;
  sql << "SELECT name FROM accounts WHERE id = :id", soci::use(id, "id"), soci::into(name);
  return sql.got_data() ? name : std::string();
}

// Builds "RK" or "CK", then the local date of `at` in `timezone` with its dashes removed, then the
// document id padded with zeros to six digits: id 42 gives "000042", while 1234567 keeps all seven
// digits.
std::string order_no(Direction direction, std::int64_t document_id, std::int64_t at,
                     std::string_view timezone) {
  std::string date = format_local_date(at, timezone);
  std::erase(date, '-');
  std::string number = std::to_string(document_id);
  if (number.size() < 6) number.insert(0, 6 - number.size(), '0');
  return (direction == Direction::kIn ? "RK" : "CK") + date + number;
}

// Why an item's stock did not move: not in the store, or the floor.
[[noreturn]] void refuse_line(soci::session& sql, long long store_id, long long product_id) {
  std::string name;
  long long stock = 0;
  // Runs only after the conditional update matched no row, so a row found here means the floor
  // stopped it. The message shows the stock as read now.
  sql << "SELECT name, stock FROM products WHERE id = :id AND store_id = :store",
      soci::use(product_id, "id"), soci::use(store_id, "store"), soci::into(name),
      soci::into(stock);
  if (!sql.got_data()) throw not_found("商品不存在");
  throw refused("库存不足：" + name + " 当前库存 " + std::to_string(stock));
}

}  // namespace

PostedStock post_stock(WriteTx& tx, const StoreScope& store, const StockEntry& entry,
                       StockFloor floor, std::int64_t now, std::string_view timezone) {
  auto& sql = tx.sql();
  const long long store_id = store.store_id();
  const std::string direction(direction_name(entry.direction));
  const std::string who = operator_name(sql, entry.operator_id);
  // With no operator, the 0 is bound under a null indicator, so the column stores NULL rather than
  // 0. The source id works the same way.
  const long long operator_id = entry.operator_id.value_or(0);
  soci::indicator operator_ind = entry.operator_id ? soci::i_ok : soci::i_null;
  const long long source_id = entry.source_id.value_or(0);
  soci::indicator source_ind = entry.source_id ? soci::i_ok : soci::i_null;
  const long long at = now;
  const long long occurred = entry.occurred_at;

  // A copy, since the caller's entry is const and the lines get sorted. Every quantity is checked
  // before any row is written.
  auto lines = entry.lines;
  for (const auto& line : lines) {
    if (line.quantity < 1) throw std::invalid_argument("stock movement quantity below 1");
  }
  // Item id order makes concurrent posts lock rows in one order. The sort is stable, so duplicate
  // ids keep their input order, and each still gets its own update and movement.
  std::stable_sort(lines.begin(), lines.end(), [](const StockLine& a, const StockLine& b) {
    return a.product_id < b.product_id;
  });

  PostedStock posted;
  long long document_id = 0;
  // The order number needs the generated id, so the row is inserted with an empty one and updated
  // right after. The number is dated by occurred_at, not by now.
  sql << "INSERT INTO stock_documents (store_id, order_no, direction, sub_type, occurred_at, "
         "operator_id, operator_name, remark, source_type, source_id, created_at) VALUES "
         "(:store, '', :direction, :sub_type, :occurred, :operator, :operator_name, :remark, "
         ":source_type, :source, :now) RETURNING id",
      soci::use(store_id, "store"), soci::use(direction, "direction"),
      soci::use(entry.sub_type, "sub_type"), soci::use(occurred, "occurred"),
      soci::use(operator_id, operator_ind, "operator"), soci::use(who, "operator_name"),
      soci::use(entry.remark, "remark"), soci::use(entry.source_type, "source_type"),
      soci::use(source_id, source_ind, "source"), soci::use(at, "now"), soci::into(document_id);
  posted.document_id = document_id;
  posted.order_no = order_no(entry.direction, posted.document_id, entry.occurred_at, timezone);
  sql << "UPDATE stock_documents SET order_no = :no WHERE id = :id",
      soci::use(posted.order_no, "no"), soci::use(document_id, "id");

  const bool inbound = entry.direction == Direction::kIn;
  // Only outbound documents can hit the floor. An inbound one only adds stock, and outbound ones
  // never average whatever entry.costing says.
  const bool floored = floor == StockFloor::kZero && !inbound;
  const bool averaging = inbound && entry.costing == Costing::kMovingAverage;
  // One conditional statement moves the stock and counts the item's movements of this
  // direction; it answers the stock after it and the cost before it.
  const std::string move =
      std::string("UPDATE products SET stock = stock + :delta, ") +
      (inbound ? "stock_moves_in = stock_moves_in + 1" : "stock_moves_out = stock_moves_out + 1") +
      ", updated_at = :now WHERE id = :id AND store_id = :store" +
      (floored ? " AND stock + :delta2 >= 0" : "") + " RETURNING stock, cost_price_cents";
  long long delta = 0;
  long long product_id = 0;
  long long stock_after = 0;
  long long cost = 0;
  long long quantity = 0;
  long long price = 0;
  // There are two bindings because the floor placeholder exists only in the floored text. Every
  // use binds a variable that each line refills before execute.
  soci::statement moving =
      floored ? (sql.prepare << move, soci::use(delta, "delta"), soci::use(at, "now"),
                 soci::use(product_id, "id"), soci::use(store_id, "store"),
                 soci::use(delta, "delta2"), soci::into(stock_after), soci::into(cost))
              : (sql.prepare << move, soci::use(delta, "delta"), soci::use(at, "now"),
                 soci::use(product_id, "id"), soci::use(store_id, "store"), soci::into(stock_after),
                 soci::into(cost));
  soci::statement recording =
      (sql.prepare << "INSERT INTO stock_movements (store_id, document_id, product_id, "
                      "direction, sub_type, quantity, price_cents, stock_after, operator_id, "
                      "operator_name, occurred_at, remark, created_at) VALUES (:store, "
                      ":document, :product, :direction, :sub_type, :quantity, :price, :after, "
                      ":operator, :operator_name, :occurred, :remark, :now)",
       soci::use(store_id, "store"), soci::use(document_id, "document"),
       soci::use(product_id, "product"), soci::use(direction, "direction"),
       soci::use(entry.sub_type, "sub_type"), soci::use(quantity, "quantity"),
       soci::use(price, "price"), soci::use(stock_after, "after"),
       soci::use(operator_id, operator_ind, "operator"), soci::use(who, "operator_name"),
       soci::use(occurred, "occurred"), soci::use(entry.remark, "remark"), soci::use(at, "now"));
  for (const auto& line : lines) {
    product_id = line.product_id;
    quantity = line.quantity;
    price = line.price_cents;
    // Outbound lines move the stock down: 5 out with 3 in stock gives delta -5. Under kZero, 3 - 5
    // < 0, so no row matches and refuse_line throws with stock 3.
    delta = inbound ? line.quantity : -line.quantity;
    if (!moving.execute(true)) refuse_line(sql, store_id, product_id);
    moving.fetch();  // step past the returned row: the statement is done
    if (averaging) {
      // The row is locked by the update above until the transaction ends.
      const auto average =
          average_cost(stock_after - quantity, Cents(cost), quantity, Cents(price));
      if (!average) throw std::invalid_argument("stock movement cost out of range");
      long long next = average->value();
      if (next != cost) {
        sql << "UPDATE products SET cost_price_cents = :cost WHERE id = :id AND store_id = :store",
            soci::use(next, "cost"), soci::use(product_id, "id"), soci::use(store_id, "store");
      }
    }
    recording.execute(true);
  }
  return posted;
}

std::vector<PostedStock> reverse_stock(WriteTx& tx, const StoreScope& store, const Source& source,
                                       const StockReversal& reversal, StockFloor floor,
                                       std::int64_t now, std::string_view timezone) {
  const long long store_id = store.store_id();
  const long long source_id = source.id;
  // Both entries carry the reversed source, so a later reversal's sums include these documents and
  // net to zero. costing stays kKeep, so undoing a purchase leaves the average cost unchanged.
  StockEntry back_in{.direction = Direction::kIn,
                     .sub_type = reversal.sub_type,
                     .occurred_at = reversal.occurred_at,
                     .operator_id = reversal.operator_id,
                     .remark = reversal.remark,
                     .source_type = source.type,
                     .source_id = source.id};
  StockEntry back_out = back_in;
  back_out.direction = Direction::kOut;
  {
    // Counts inbound as plus and outbound as minus over every document of the source in the store,
    // earlier reversals included. MAX picks one price per item when its lines differ. The block
    // ends the rowset before post_stock runs statements on the same session.
    soci::rowset<soci::row> rows =
        (tx.sql().prepare
             << "SELECT m.product_id, SUM(CASE WHEN m.direction = 'in' THEN m.quantity ELSE "
                "-m.quantity END), MAX(m.price_cents) FROM stock_movements m JOIN "
                "stock_documents d ON d.id = m.document_id WHERE d.store_id = :store AND "
                "d.source_type = :type AND d.source_id = :id GROUP BY m.product_id "
                "ORDER BY m.product_id",
         soci::use(store_id, "store"), soci::use(source.type, "type"), soci::use(source_id, "id"));
    for (const auto& raw : rows) {
      const RowReader r(raw);
      const auto net = r.integer(1);
      // A positive net was brought in and goes back out, and a negative net went out and comes
      // back in: a sale of 2 of item 7 nets -2 and yields an inbound line of 2.
      if (net > 0) back_out.lines.push_back({r.integer(0), net, r.integer(2)});
      if (net < 0) back_in.lines.push_back({r.integer(0), -net, r.integer(2)});
    }
  }
  std::vector<PostedStock> posted;
  // The inbound document is posted before the outbound one, and the floor can stop only the
  // outbound one. An item netting zero appears in neither.
  if (!back_in.lines.empty())
    posted.push_back(post_stock(tx, store, back_in, floor, now, timezone));
  if (!back_out.lines.empty())
    posted.push_back(post_stock(tx, store, back_out, floor, now, timezone));
  return posted;
}

std::vector<MovementRow> product_movements(soci::session& sql, const StoreScope& store,
                                           std::int64_t product_id) {
  const long long store_id = store.store_id();
  const long long product = product_id;
  std::vector<MovementRow> out;
  // Scoped to the store on the movement row, newest first by id, with the document's order number
  // joined in. An unknown item yields an empty list.
  soci::rowset<soci::row> rows =
      (sql.prepare << "SELECT m.id, m.document_id, d.order_no, m.product_id, m.direction, "
                      "m.sub_type, m.quantity, m.price_cents, m.stock_after, m.operator_name, "
                      "m.occurred_at, m.remark FROM stock_movements m JOIN stock_documents d "
                      "ON d.id = m.document_id WHERE m.store_id = :store AND m.product_id = "
                      ":product ORDER BY m.id DESC",
       soci::use(store_id, "store"), soci::use(product, "product"));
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

}  // namespace korva::server::ledger
