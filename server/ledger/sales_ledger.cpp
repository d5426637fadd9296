/*
 * Moves items' sales counts one line at a time under a source and records each change with the
 * count after it. reverse_sales reads the source's net per item and feeds the negation back
 * through add_sales, so the reversal is itself recorded under the same source. Both prepared
 * statements are bound once to local variables, and the loop refills those variables before each
 * execution.
 */
#include "ledger/sales_ledger.hpp"

#include <algorithm>

#include "core/api_error.hpp"
#include "db/row_reader.hpp"

namespace korva::server::ledger {

void add_sales(WriteTx& tx, const StoreScope& store, std::vector<SalesLine> lines,
               const Source& source, std::int64_t now) {
  auto& sql = tx.sql();
  // Item id order makes callers take row locks in one order. The sort is stable, so repeated ids
  // stay in input order and each gets its own update and row.
  std::stable_sort(lines.begin(), lines.end(), [](const SalesLine& a, const SalesLine& b) {
    return a.product_id < b.product_id;
  });
  const long long store_id = store.store_id();
  const long long source_id = source.id;
  const long long at = now;
  long long product_id = 0;
  long long quantity = 0;
  long long after = 0;
  // Matches no row when the item is outside the store or the count would go negative: with 3 sold,
  // a line of -5 gives 3 - 5 = -2, so nothing changes. The same variable is bound under two names,
  // one per placeholder.
  soci::statement moving =
      (sql.prepare << "UPDATE products SET sales_count = sales_count + :quantity WHERE id = :id "
                      "AND store_id = :store AND sales_count + :quantity2 >= 0 "
                      "RETURNING sales_count",
       soci::use(quantity, "quantity"), soci::use(product_id, "id"), soci::use(store_id, "store"),
       soci::use(quantity, "quantity2"), soci::into(after));
  soci::statement recording =
      (sql.prepare << "INSERT INTO product_sales_movements (store_id, product_id, quantity, "
                      "sales_after, source_type, source_id, created_at) VALUES (:store, "
                      ":product, :quantity, :after, :type, :source, :now)",
       soci::use(store_id, "store"), soci::use(product_id, "product"),
       soci::use(quantity, "quantity"), soci::use(after, "after"), soci::use(source.type, "type"),
       soci::use(source_id, "source"), soci::use(at, "now"));
  for (const auto& line : lines) {
    if (line.quantity == 0) continue;
    product_id = line.product_id;
    quantity = line.quantity;
    if (!moving.execute(true)) {
      // No row moved, so a second read tells a missing item apart from one whose count is too low.
      long long found = 0;
      sql << "SELECT COUNT(*) FROM products WHERE id = :id AND store_id = :store",
          soci::use(product_id, "id"), soci::use(store_id, "store"), soci::into(found);
      if (found == 0) throw not_found("商品不存在");
      throw refused("商品销量不足");
    }
    moving.fetch();  // step past the returned row: the statement is done
    recording.execute(true);
  }
}

void reverse_sales(WriteTx& tx, const StoreScope& store, const Source& source, std::int64_t now) {
  const long long store_id = store.store_id();
  const long long source_id = source.id;
  std::vector<SalesLine> back;
  {
    soci::rowset<soci::row> rows =
        (tx.sql().prepare << "SELECT product_id, SUM(quantity) FROM product_sales_movements "
                             "WHERE store_id = :store AND source_type = :type AND source_id = "
                             ":id GROUP BY product_id ORDER BY product_id",
         soci::use(store_id, "store"), soci::use(source.type, "type"), soci::use(source_id, "id"));
    for (const auto& raw : rows) {
      const RowReader r(raw);
      // Items whose movements already net to zero, as after an earlier reversal, get no line, so
      // reversing twice records nothing more.
      if (r.integer(1) != 0) back.push_back({r.integer(0), -r.integer(1)});
    }
  }
  // Posting the negation through add_sales records it under the same source and applies the same
  // zero floor.
  add_sales(tx, store, std::move(back), source, now);
}

}  // namespace korva::server::ledger
