#include "areas/order/order.hpp"

namespace korva::server::order {

void add_routes(RouteTable& routes) {
  // The list is every signed-in account's (the menu shows it to all; mobiles are masked
  // without member:phone). The detail and the cloud reprint also serve the counter, which
  // prints the order it has just made.
  const std::vector<std::string> readers = {"order:detail", "member:detail",   "trade:order",
                                            "trade:quick",  "trade:open-card", "trade:usecard"};
  routes.add({.path = "/api/store/order/list", .access = Access::kStore, .handler = list});
  routes.add({.path = "/api/store/order/detail",
              .access = Access::kStore,
              .keys = readers,
              .handler = detail});
  routes.add({.path = "/api/store/order/refund",
              .access = Access::kStore,
              .keys = {"order:refund"},
              .handler = refund});
  routes.add({.path = "/api/store/order/destroy",
              .access = Access::kStore,
              .keys = {"order:refund"},
              .handler = destroy});
  routes.add({.path = "/api/store/order/print",
              .access = Access::kStore,
              .keys = readers,
              .handler = print});
}

}  // namespace korva::server::order
