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
  routes.add({.path = "/api/store/deal/applyCard",
              .access = Access::kStore,
              .keys = {"trade:open-card"},
              .handler = apply_card});
  routes.add({.path = "/api/store/deal/useCard",
              .access = Access::kStore,
              .keys = {"trade:usecard"},
              .handler = use_card});
  // The exchange dialog opens from the member screens as well as the counter.
  routes.add({.path = "/api/store/deal/exchangeIntegral",
              .access = Access::kStore,
              .keys = {"trade:order", "trade:usecard", "member:detail"},
              .handler = exchange});
}

}  // namespace korva::server::deal
