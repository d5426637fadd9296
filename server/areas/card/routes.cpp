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

  // The member detail's card tab and the cashier's card payment.
  routes.add({.path = "/api/store/member/card/list",
              .access = Access::kStore,
              .keys = {"member:list", "member:detail", "trade:order", "trade:quick",
                       "trade:open-card", "trade:usecard"},
              .handler = member_card_list});
}

}  // namespace korva::server::card
