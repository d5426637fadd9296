/*
 * Answers one catalogue item of the current store by its required id as product JSON, or not found
 * when the store has no such item.
 */
#include "areas/product/product.hpp"
#include "areas/product/product_json.hpp"
#include "areas/product/product_repo.hpp"
#include "core/api_error.hpp"

namespace korva::server::product {

nlohmann::json detail(Ctx& ctx) {
  const auto id = ctx.in().required_id("id", "商品");
  const auto row = find_product(ctx.db(), ctx.store(), id);
  if (!row) throw not_found("商品不存在");
  return product_json(*row);
}

}  // namespace korva::server::product
