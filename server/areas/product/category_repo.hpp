#pragma once
// Product categories of one store (smaller sort first).
#include <soci/soci.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/scope.hpp"

namespace korva::server::product {

struct CategoryRow {
  std::int64_t id = 0;
  std::string name{};
  std::int64_t sort = 0;
};

// Smaller sort first, then oldest first.
std::vector<CategoryRow> list_categories(soci::session& sql, const StoreScope& store);
bool category_exists(soci::session& sql, const StoreScope& store, std::int64_t id);
std::int64_t insert_category(soci::session& sql, const StoreScope& store, const CategoryRow& row,
                             std::int64_t now);
bool update_category(soci::session& sql, const StoreScope& store, const CategoryRow& row,
                     std::int64_t now);
// Its items become uncategorised first.
bool delete_category(soci::session& sql, const StoreScope& store, std::int64_t id,
                     std::int64_t now);

}  // namespace korva::server::product
