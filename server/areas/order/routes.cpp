#include "areas/order/order.hpp"

namespace korva::server::order {

void add_routes(RouteTable& routes) {
  // The list is every signed-in account's (the menu shows it to all; mobiles are masked
  // without member:phone). The detail and the cloud reprint also serve the counter, which
  // prints the order it has just made. Every route but the reprint (which reaches the
  // printer) may run again after a busy or deadlocked database.
  const std::vector<std::string> readers = {"order:detail", "member:detail",   "trade:order",
                                            "trade:quick",  "trade:open-card", "trade:usecard"};
  routes.add({.path = "/api/store/order/list",
              .access = Access::kStore,
              .idempotent = true,
              .handler = list});
  routes.add({.path = "/api/store/order/detail",
              .access = Access::kStore,
              .keys = readers,
              .idempotent = true,
              .ids = {{"id", "orders"}},
              .handler = detail});
  routes.add({.path = "/api/store/order/refund",
              .access = Access::kStore,
              .keys = {"order:refund"},
              .idempotent = true,
              .ids = {{"id", "orders"}},
              .handler = refund});
  routes.add({.path = "/api/store/order/destroy",
              .access = Access::kStore,
              .keys = {"order:refund"},
              .idempotent = true,
              .ids = {{"id", "orders"}},
              .handler = destroy});
  routes.add({.path = "/api/store/order/print",
              .access = Access::kStore,
              .keys = readers,
              .ids = {{"id", "orders"}},
              .handler = print});
}

}  // namespace korva::server::order
