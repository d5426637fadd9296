/*
 * Reads and writes the product_categories rows of one store. Every statement filters on the
 * scope's store id, so an id from another store is never found, changed or deleted. Updates and
 * deletes are prepared statements, and their affected-row count tells whether a row matched.
 * Deleting checks that the row exists, clears the category from its items through clear_category,
 * then removes the row.
 */
#include "areas/product/category_repo.hpp"

#include "areas/product/product_repo.hpp"
#include "db/row_reader.hpp"

namespace korva::server::product {
namespace {

// Runs a prepared write and tells whether it touched a row.
bool touched(soci::statement& st) {
  // An affected count of 0 means the WHERE matched nothing; callers such as the category form and
  // destroy handlers turn false into not found.
  st.execute(true);
  return st.get_affected_rows() > 0;
}

}  // namespace

std::vector<CategoryRow> list_categories(soci::session& sql, const StoreScope& store) {
  const std::int64_t store_id = store.store_id();
  std::vector<CategoryRow> out;
  soci::rowset<soci::row> rows =
      (sql.prepare
           << "SELECT id, name, sort FROM product_categories WHERE store_id = :s ORDER BY sort, id",
       soci::use(store_id));
  for (const auto& raw : rows) {
    const RowReader r(raw);
    out.push_back({r.integer(0), r.text(1), r.integer(2)});
  }
  return out;
}

bool category_exists(soci::session& sql, const StoreScope& store, std::int64_t id) {
  const std::int64_t store_id = store.store_id();
  long long count = 0;
  sql << "SELECT COUNT(*) FROM product_categories WHERE id = :id AND store_id = :s", soci::use(id),
      soci::use(store_id), soci::into(count);
  return count > 0;
}

std::int64_t insert_category(soci::session& sql, const StoreScope& store, const CategoryRow& row,
                             std::int64_t now) {
  const std::int64_t store_id = store.store_id();
  std::int64_t id = 0;
  // RETURNING id hands back the new row's id in the same statement; created_at and updated_at both
  // start at now.
  sql << "INSERT INTO product_categories (store_id, name, sort, created_at, updated_at) "
         "VALUES (:s, :name, :sort, :c, :u) RETURNING id",
      soci::use(store_id), soci::use(row.name), soci::use(row.sort), soci::use(now), soci::use(now),
      soci::into(id);
  return id;
}

bool update_category(soci::session& sql, const StoreScope& store, const CategoryRow& row,
                     std::int64_t now) {
  const std::int64_t store_id = store.store_id();
  soci::statement st =
      (sql.prepare << "UPDATE product_categories SET name = :name, sort = :sort, updated_at = :u "
                      "WHERE id = :id AND store_id = :s",
       soci::use(row.name), soci::use(row.sort), soci::use(now), soci::use(row.id),
       soci::use(store_id));
  return touched(st);
}

bool delete_category(soci::session& sql, const StoreScope& store, std::int64_t id,
                     std::int64_t now) {
  // The check comes first, so clear_category never runs for a category this store does not have.
  if (!category_exists(sql, store, id)) return false;
  clear_category(sql, store, id, now);
  const std::int64_t store_id = store.store_id();
  soci::statement st =
      (sql.prepare << "DELETE FROM product_categories WHERE id = :id AND store_id = :s",
       soci::use(id), soci::use(store_id));
  return touched(st);
}

}  // namespace korva::server::product
