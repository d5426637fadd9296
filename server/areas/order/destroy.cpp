#include "areas/order/order.hpp"
#include "areas/order/order_repo.hpp"
#include "core/api_error.hpp"

namespace korva::server::order {

// Only a refunded order leaves the list; its row and every ledger row it caused stay.
nlohmann::json destroy(Ctx& ctx) {
  const auto id = ctx.in().required_id("id", "订单");
  const auto store = ctx.store();
  WriteTx tx(ctx.db(), ctx.dialect());
  if (!mark_deleted(tx, store, id, ctx.now())) {
    if (!find_order(tx.sql(), store, id)) throw not_found("订单不存在");
    throw refused("只能删除已退款的订单");
  }
  tx.commit();
  return nullptr;
}

}  // namespace korva::server::order
