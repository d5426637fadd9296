#include "areas/stock/stock.hpp"

namespace korva::server::stock {

void add_routes(RouteTable& routes) {
  // Reading documents and the journal: the query screen and either document screen.
  const std::vector<std::string> readers = {"stock:query", "stock:in", "stock:out"};
  routes.add({.path = "/api/store/stock/list",
              .access = Access::kStore,
              .keys = readers,
              .handler = list});
  routes.add({.path = "/api/store/stock/detail",
              .access = Access::kStore,
              .keys = readers,
              .handler = detail});
  routes.add({.path = "/api/store/stock/history",
              .access = Access::kStore,
              .keys = readers,
              .handler = history});
  routes.add({.path = "/api/store/stock/inbound",
              .access = Access::kStore,
              .keys = {"stock:in"},
              .handler = inbound});
  routes.add({.path = "/api/store/stock/outbound",
              .access = Access::kStore,
              .keys = {"stock:out"},
              .handler = outbound});
}

}  // namespace korva::server::stock
