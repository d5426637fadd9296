#pragma once
// Units of measure ("件", "瓶") a store offers for its items. An item keeps its unit as text,
// so changing or deleting a unit never changes an item.
#include <soci/soci.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/scope.hpp"

namespace korva::server::product {

struct UnitRow {
  std::int64_t id = 0;
  std::string name{};
};

std::vector<UnitRow> list_units(soci::session& sql, const StoreScope& store);
std::int64_t insert_unit(soci::session& sql, const StoreScope& store, const UnitRow& row,
                         std::int64_t now);
bool update_unit(soci::session& sql, const StoreScope& store, const UnitRow& row, std::int64_t now);
bool delete_unit(soci::session& sql, const StoreScope& store, std::int64_t id);

}  // namespace korva::server::product
