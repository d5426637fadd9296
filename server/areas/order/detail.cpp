/*
 * Answers one order's detail: the order is looked up by its required id within the caller's store,
 * giving not found otherwise, then rendered with its lines and recharges, the mobile shown as the
 * caller may see it.
 */
#include "areas/member/member_json.hpp"
#include "areas/order/order.hpp"
#include "areas/order/order_json.hpp"
#include "areas/order/order_repo.hpp"
#include "core/api_error.hpp"

namespace korva::server::order {

nlohmann::json detail(Ctx& ctx) {
  const auto id = ctx.in().required_id("id", "订单");
  auto& sql = ctx.db();
  const auto row = find_order(sql, ctx.store(), id);
  if (!row) throw not_found("订单不存在");
  return order_json(
      *row, order_lines(sql, ctx.store(), {id}),
      {.may_see_mobile = member::may_see_mobile(ctx), .timezone = ctx.caller().timezone()},
      order_recharges(sql, ctx.store(), id));
}

}  // namespace korva::server::order
