/*
 * Registers the menu's two GET endpoints under store access, handled by list and permission_keys.
 */
#include "areas/menu/menu.hpp"

namespace korva::server::menu {

void add_routes(RouteTable& routes) {
  routes.add({.method = Method::kGet,
              .path = "/api/store/menu/list",
              .access = Access::kStore,
              .handler = list});
  routes.add({.method = Method::kGet,
              .path = "/api/store/menu/permission/keys",
              .access = Access::kStore,
              .handler = permission_keys});
}

}  // namespace korva::server::menu
