#pragma once
// The store's own record (settings tab "店铺信息") and the customer-service contact picture.
#include <nlohmann/json.hpp>

#include "core/context.hpp"
#include "core/route.hpp"

namespace korva::server::store {

nlohmann::json detail(Ctx& ctx);   // POST /api/store/detail
nlohmann::json form(Ctx& ctx);     // POST /api/store/form
nlohmann::json contact(Ctx& ctx);  // POST /api/store/contact

void add_routes(RouteTable& routes);

}  // namespace korva::server::store
