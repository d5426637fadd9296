/*
 * Registers the shared routes: the industry tree with public access, the store config for store
 * users, and echo only when bench_echo is set.
 */
#include "areas/common/common.hpp"

namespace korva::server::common {

void add_routes(RouteTable& routes, const Settings& settings) {
  routes.add({.method = Method::kGet,
              .path = "/api/common/industry",
              .access = Access::kPublic,
              .handler = industry});
  routes.add({.method = Method::kGet,
              .path = "/api/common/config",
              .access = Access::kStore,
              .handler = config});
  if (settings.bench_echo) {
    routes.add({.path = "/api/common/echo", .access = Access::kPublic, .handler = echo});
  }
}

}  // namespace korva::server::common
