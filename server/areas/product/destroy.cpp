#include "areas/product/product.hpp"
#include "areas/product/product_repo.hpp"
#include "core/api_error.hpp"
#include "db/database.hpp"

namespace korva::server::product {

// The item disappears from the catalogue; its row stays for the ledger and the orders.
nlohmann::json destroy(Ctx& ctx) {
  const auto id = ctx.in().required_id("id", "商品");
  WriteTx tx(ctx.db(), ctx.dialect());
  if (!delete_product(tx, ctx.store(), id, ctx.now())) throw not_found("商品不存在");
  tx.commit();
  return nullptr;
}

}  // namespace korva::server::product
