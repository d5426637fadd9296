#pragma once
// Logging in and out, registering a new store, resetting a forgotten password, and the
// signed-in user's record.
#include <nlohmann/json.hpp>

#include "core/context.hpp"
#include "core/route.hpp"

namespace korva::server::auth {

nlohmann::json login(Ctx& ctx);           // POST /api/store/auth/login
nlohmann::json logout(Ctx& ctx);          // POST /api/store/auth/logout
nlohmann::json register_store(Ctx& ctx);  // POST /api/store/auth/register
nlohmann::json reset_password(Ctx& ctx);  // POST /api/store/auth/reset-password
nlohmann::json info(Ctx& ctx);            // POST /api/store/auth/info

// Counts a register or reset-password try of the client's address; throws kTooMany past
// Settings::code_checks_per_address_hour.
void take_code_check(Ctx& ctx);

void add_routes(RouteTable& routes);

}  // namespace korva::server::auth
