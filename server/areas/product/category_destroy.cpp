/*
 * Deletes one category of the current store by its required id in a write transaction. It answers
 * null, or not found when this store has no such category.
 */
#include "areas/product/category_repo.hpp"
#include "areas/product/product.hpp"
#include "core/api_error.hpp"
#include "db/database.hpp"

namespace korva::server::product {

// Its items stay, uncategorised.
nlohmann::json category_destroy(Ctx& ctx) {
  const auto id = ctx.in().required_id("id", "分类");
  WriteTx tx(ctx.db(), ctx.dialect());
  if (!delete_category(ctx.db(), ctx.store(), id, ctx.now())) throw not_found("商品分类不存在");
  tx.commit();
  return nullptr;
}

}  // namespace korva::server::product
