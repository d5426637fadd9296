/*
 * Deletes one unit of the caller's store by its required id; when no row of that store is removed
 * it answers not found.
 */
#include "areas/product/product.hpp"
#include "areas/product/unit_repo.hpp"
#include "core/api_error.hpp"

namespace korva::server::product {

nlohmann::json unit_destroy(Ctx& ctx) {
  const auto id = ctx.in().required_id("id", "单位");
  if (!delete_unit(ctx.db(), ctx.store(), id)) throw not_found("单位不存在");
  return nullptr;
}

}  // namespace korva::server::product
