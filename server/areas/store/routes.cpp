/*
 * Registers the three store endpoints, all requiring store access: detail lists two permission
 * keys, form lists one, and contact lists none.
 */
#include "areas/store/store.hpp"

namespace korva::server::store {

void add_routes(RouteTable& routes) {
  routes.add({.path = "/api/store/detail",
              .access = Access::kStore,
              .keys = {"setting:index", "mine:money"},
              .handler = detail});
  routes.add({.path = "/api/store/form",
              .access = Access::kStore,
              .keys = {"setting:index"},
              .handler = form});
  routes.add({.path = "/api/store/contact", .access = Access::kStore, .handler = contact});
}

}  // namespace korva::server::store
