/*
 * Registers the three account routes: password change and the store list for any store session,
 * and store switching only for a brand session of a brand administrator.
 */
#include "areas/account/account.hpp"

namespace korva::server::account {

void add_routes(RouteTable& routes) {
  routes.add({.path = "/api/store/account/password",
              .access = Access::kStore,
              .handler = change_password});
  routes.add({.path = "/api/store/account/brand-stores",
              .access = Access::kStore,
              .handler = brand_stores});
  routes.add({.path = "/api/store/account/switch-store",
              .access = Access::kBrand,
              .brand_admin = true,
              .ids = {{"store_id", "stores"}},
              .handler = switch_store});
}

}  // namespace korva::server::account
