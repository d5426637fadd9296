/*
 * Registers the five auth routes; all are public except info.
 */
#include "areas/auth/auth.hpp"

namespace korva::server::auth {

void add_routes(RouteTable& routes) {
  routes.add({.path = "/api/store/auth/login", .access = Access::kPublic, .handler = login});
  routes.add({.path = "/api/store/auth/logout", .access = Access::kPublic, .handler = logout});
  routes.add(
      {.path = "/api/store/auth/register", .access = Access::kPublic, .handler = register_store});
  routes.add({.path = "/api/store/auth/reset-password",
              .access = Access::kPublic,
              .handler = reset_password});
  // info reads the caller's own account, so it alone requires a store session.
  routes.add({.path = "/api/store/auth/info", .access = Access::kStore, .handler = info});
}

}  // namespace korva::server::auth
