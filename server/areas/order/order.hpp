#pragma once
// Orders ("订单管理"): the store's orders as the deal engine wrote them, their detail, the
// refund that takes back every effect of an order exactly once, the deletion of refunded
// orders, and reprinting a receipt on the store's cloud printer.
#include <nlohmann/json.hpp>

#include "core/context.hpp"
#include "core/route.hpp"

namespace korva::server::order {

nlohmann::json list(Ctx& ctx);     // POST /api/store/order/list
nlohmann::json detail(Ctx& ctx);   // POST /api/store/order/detail
nlohmann::json refund(Ctx& ctx);   // POST /api/store/order/refund
nlohmann::json destroy(Ctx& ctx);  // POST /api/store/order/destroy
nlohmann::json print(Ctx& ctx);    // POST /api/store/order/print

void add_routes(RouteTable& routes);

}  // namespace korva::server::order
