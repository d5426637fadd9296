/*
 * Reads and writes the product_units table, always bound to the caller's store id. Insert returns
 * the new id; update and delete report through the affected-row count whether a row of that store
 * matched, which the handlers turn into not found.
 */
#include "areas/product/unit_repo.hpp"

#include "db/row_reader.hpp"

namespace korva::server::product {

std::vector<UnitRow> list_units(soci::session& sql, const StoreScope& store) {
  const std::int64_t store_id = store.store_id();
  std::vector<UnitRow> out;
  // Ordering by id keeps units in creation order.
  soci::rowset<soci::row> rows =
      (sql.prepare << "SELECT id, name FROM product_units WHERE store_id = :s ORDER BY id",
       soci::use(store_id));
  for (const auto& raw : rows) {
    const RowReader r(raw);
    out.push_back({r.integer(0), r.text(1)});
  }
  return out;
}

std::int64_t insert_unit(soci::session& sql, const StoreScope& store, const UnitRow& row,
                         std::int64_t now) {
  const std::int64_t store_id = store.store_id();
  std::int64_t id = 0;
  // RETURNING id hands back the generated key in the same statement; created_at and updated_at
  // both take now.
  sql << "INSERT INTO product_units (store_id, name, created_at, updated_at) VALUES (:s, :name, "
         ":c, :u) "
         "RETURNING id",
      soci::use(store_id), soci::use(row.name), soci::use(now), soci::use(now), soci::into(id);
  return id;
}

bool update_unit(soci::session& sql, const StoreScope& store, const UnitRow& row,
                 std::int64_t now) {
  const std::int64_t store_id = store.store_id();
  // Matching on store_id as well means an id from another store changes nothing and the call
  // returns false.
  soci::statement st =
      (sql.prepare << "UPDATE product_units SET name = :name, updated_at = :u "
                      "WHERE id = :id AND store_id = :s",
       soci::use(row.name), soci::use(now), soci::use(row.id), soci::use(store_id));
  st.execute(true);
  return st.get_affected_rows() > 0;
}

bool delete_unit(soci::session& sql, const StoreScope& store, std::int64_t id) {
  const std::int64_t store_id = store.store_id();
  // As with update, another store's id deletes nothing and gives false.
  soci::statement st = (sql.prepare << "DELETE FROM product_units WHERE id = :id AND store_id = :s",
                        soci::use(id), soci::use(store_id));
  st.execute(true);
  return st.get_affected_rows() > 0;
}

}  // namespace korva::server::product
