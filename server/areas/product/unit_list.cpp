/*
 * Returns all of the caller's store's units as a JSON array in id order; a store with none gets an
 * empty array.
 */
#include "areas/product/product.hpp"
#include "areas/product/product_json.hpp"
#include "areas/product/unit_repo.hpp"

namespace korva::server::product {

nlohmann::json unit_list(Ctx& ctx) {
  nlohmann::json out = nlohmann::json::array();
  for (const auto& row : list_units(ctx.db(), ctx.store())) out.push_back(unit_json(row));
  return out;
}

}  // namespace korva::server::product
