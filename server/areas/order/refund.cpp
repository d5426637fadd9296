#include "areas/order/order.hpp"
#include "areas/order/order_repo.hpp"
#include "areas/order/refund_effects.hpp"
#include "core/api_error.hpp"

namespace korva::server::order {

// Takes back every effect of the order in one transaction. The refund mark comes first, by a
// conditional update: of two refunds at the same moment (two tills, two server processes)
// one sets it and goes on, the other finds it set ("订单已退款") and writes nothing.
nlohmann::json refund(Ctx& ctx) {
  const auto id = ctx.in().required_id("id", "订单");
  const auto store = ctx.store();
  WriteTx tx(ctx.db(), ctx.dialect());
  if (!mark_refunded(tx, store, id, ctx.caller().account_id(), ctx.now())) {
    const auto row = find_order(tx.sql(), store, id);
    if (!row) throw not_found("订单不存在");
    throw refused("订单已退款");
  }
  RefundContext context{.tx = tx,
                        .store = store,
                        .source = {"order", id},
                        .operator_id = ctx.caller().account_id(),
                        .now = ctx.now(),
                        .timezone = ctx.caller().timezone()};
  reverse_order_effects(context);
  tx.commit();
  return nullptr;
}

}  // namespace korva::server::order
