/*
 * Answers every category of the current store as a JSON array in list_categories' order; with none
 * it answers an empty array.
 */
#include "areas/product/category_repo.hpp"
#include "areas/product/product.hpp"
#include "areas/product/product_json.hpp"

namespace korva::server::product {

nlohmann::json category_list(Ctx& ctx) {
  nlohmann::json out = nlohmann::json::array();
  for (const auto& row : list_categories(ctx.db(), ctx.store())) out.push_back(category_json(row));
  return out;
}

}  // namespace korva::server::product
