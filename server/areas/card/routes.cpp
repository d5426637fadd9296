#include "areas/card/card.hpp"

namespace korva::server::card {

void add_routes(RouteTable& routes) {
  routes.add({.path = "/api/store/card/list", .access = Access::kStore, .handler = list});
  routes.add({.path = "/api/store/card/form",
              .access = Access::kStore,
              .keys = {"card:form"},
              .handler = form});
  routes.add({.path = "/api/store/card/destroy",
              .access = Access::kStore,
              .keys = {"card:form"},
              .handler = destroy});
}

}  // namespace korva::server::card
