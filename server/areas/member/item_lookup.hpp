#pragma once
// The member area's view of the catalogue: grades link items by id, the import matches card
// items by name. Items are products (type 1) and services (type 2) of one store; deleted
// items are not found.
#include <soci/soci.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/scope.hpp"

namespace korva::server::member {

inline constexpr int kItemProduct = 1;
inline constexpr int kItemService = 2;

struct ItemRef {
  std::int64_t id = 0;
  std::int64_t store_id = 0;
  int type = kItemProduct;
  std::string name;
};

// Live items of any store of the brand among `ids`.
std::vector<ItemRef> items_in_brand(soci::session& sql, const BrandScope& brand,
                                    const std::vector<std::int64_t>& ids);

// Live items of the store whose name is one of `names`.
std::vector<ItemRef> items_named(soci::session& sql, const StoreScope& store,
                                 const std::vector<std::string>& names);

}  // namespace korva::server::member
