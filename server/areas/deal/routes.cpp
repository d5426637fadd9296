#include "areas/deal/deal.hpp"

namespace korva::server::deal {

void add_routes(RouteTable& routes) {
  // Card use pays with the stored balance through deal/normal.
  routes.add({.path = "/api/store/deal/normal",
              .access = Access::kStore,
              .keys = {"trade:order", "trade:usecard"},
              .handler = normal});
  routes.add({.path = "/api/store/deal/fastConsume",
              .access = Access::kStore,
              .keys = {"trade:quick"},
              .handler = fast_consume});
}

}  // namespace korva::server::deal
