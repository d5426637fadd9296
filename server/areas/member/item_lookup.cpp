/*
 * Loads catalogue items by id within a brand or by name within a store. It runs one query per
 * chunk of 500 values and appends every chunk's rows into one vector. Rows are ordered by id only
 * within each chunk.
 */
#include "areas/member/item_lookup.hpp"

#include "db/query.hpp"
#include "db/row_reader.hpp"

namespace korva::server::member {
namespace {

constexpr std::size_t kLookupChunk = 500;

// Reads the columns in the order of the SELECT lists below: id, store id, type, name.
ItemRef item_from_row(const soci::row& raw) {
  const RowReader r(raw);
  return {r.integer(0), r.integer(1), static_cast<int>(r.integer(2)), r.text(3)};
}

// Splits values into slices of kLookupChunk. For example, 1203 values become [0,500), [500,1000)
// and [1000,1203). Empty input gives no chunks, so no query runs and the result is empty.
template <typename T>
std::vector<std::vector<T>> chunks(const std::vector<T>& values) {
  std::vector<std::vector<T>> out;
  for (std::size_t at = 0; at < values.size(); at += kLookupChunk) {
    out.emplace_back(
        values.begin() + static_cast<std::ptrdiff_t>(at),
        values.begin() + static_cast<std::ptrdiff_t>(std::min(values.size(), at + kLookupChunk)));
  }
  return out;
}

}  // namespace

std::vector<ItemRef> items_in_brand(soci::session& sql, const BrandScope& brand,
                                    const std::vector<std::int64_t>& ids) {
  std::vector<ItemRef> items;
  for (const auto& chunk : chunks(ids)) {
    // The items of every store of the brand: the store carries the brand.
    Query q("SELECT p.id, p.store_id, p.type, p.name");
    // Starting from stores under the brand scope and joining products limits the ids to stores of
    // that brand.
    q.from("stores s", brand).join("JOIN products p ON p.store_id = s.id");
    q.where("p.deleted_at IS NULL").where("p.id IN (").values(chunk).sql(") ORDER BY p.id");
    for (const auto& raw : q.rows(sql)) items.push_back(item_from_row(raw));
  }
  return items;
}

std::vector<ItemRef> items_named(soci::session& sql, const StoreScope& store,
                                 const std::vector<std::string>& names) {
  std::vector<ItemRef> items;
  for (const auto& chunk : chunks(names)) {
    Query q("SELECT id, store_id, type, name");
    // Several live items of the store may share a name, so one name can return several rows.
    // Callers must handle those duplicates.
    q.from("products", store).where("deleted_at IS NULL").where("name IN (").values(chunk);
    q.sql(") ORDER BY id");
    for (const auto& raw : q.rows(sql)) items.push_back(item_from_row(raw));
  }
  return items;
}

}  // namespace korva::server::member
