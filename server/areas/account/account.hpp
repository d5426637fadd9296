#pragma once
// The signed-in account: its password and, for brand administrators, the brand's stores
// and the choice of the store to work in.
#include <nlohmann/json.hpp>

#include "core/context.hpp"
#include "core/route.hpp"

namespace korva::server::account {

nlohmann::json change_password(Ctx& ctx);  // POST /api/store/account/password
nlohmann::json brand_stores(Ctx& ctx);     // POST /api/store/account/brand-stores
nlohmann::json switch_store(Ctx& ctx);     // POST /api/store/account/switch-store

void add_routes(RouteTable& routes);

}  // namespace korva::server::account
