#include "areas/points/points.hpp"

namespace korva::server::points {

void add_routes(RouteTable& routes) {
  // The cashier screens read whether points pay and at what rate.
  routes.add(
      {.path = "/api/store/setting/integral/detail", .access = Access::kStore, .handler = detail});
  routes.add({.path = "/api/store/setting/integral/form",
              .access = Access::kStore,
              .keys = {"marketing:integral"},
              .handler = form});
}

}  // namespace korva::server::points
