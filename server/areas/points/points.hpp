#pragma once
// Member points rules ("会员积分"): how many yuan of each kind of spending earn one point,
// and whether points pay at the counter and at what rate. Per store; the pricing engine reads
// them (points_rules.hpp) in the transaction of every trade.
#include <nlohmann/json.hpp>

#include "core/context.hpp"
#include "core/route.hpp"

namespace korva::server::points {

nlohmann::json detail(Ctx& ctx);  // POST /api/store/setting/integral/detail
nlohmann::json form(Ctx& ctx);    // POST /api/store/setting/integral/form

void add_routes(RouteTable& routes);

}  // namespace korva::server::points
