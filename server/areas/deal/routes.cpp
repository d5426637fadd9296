/*
 * Registers the five store deal endpoints, each with its path, permission keys, id checks and
 * handler. Every .ids entry names where an id sits in the body, the table it refers to and a
 * sample body that reaches that id's look-up. The samples for ids other than the member carry a
 * valid walk-in or typed member, so they get past the member check first.
 */
#include "areas/deal/deal.hpp"

namespace korva::server::deal {

namespace {

// Bodies that reach the look-up of the id the route declares (the member comes first).
const nlohmann::json kWalkIn = {{"name", "散客"}, {"mobile", "-"}};
// Puts a member object with id 0, no name and the "-" no-mobile marker into the given sample body.
nlohmann::json with_member(nlohmann::json body) {
  body["member"] = {{"id", 0}, {"name", ""}, {"mobile", "-"}};
  return body;
}

}  // namespace

// Each route binds its body paths to tables: deal/normal checks both the member and the first
// product's id.
void add_routes(RouteTable& routes) {
  // Card use pays with the stored balance through deal/normal.
  routes.add({.path = "/api/store/deal/normal",
              .access = Access::kStore,
              .keys = {"trade:order", "trade:usecard"},
              .ids = {{"/member/id", "members", with_member({{"products", {{{"id", 1}}}}})},
                      {"/products/0/id",
                       "products",
                       {{"member", kWalkIn}, {"products", {{{"id", 0}, {"number", 1}}}}}}},
              .handler = normal});
  routes.add({.path = "/api/store/deal/fastConsume",
              .access = Access::kStore,
              .keys = {"trade:quick"},
              .ids = {{"/member/id", "members", with_member({{"price", "10"}})}},
              .handler = fast_consume});
  // deal/applyCard checks the card product under the top-level "card_id" key; its sample types a
  // member with a mobile, so the member step passes.
  routes.add({.path = "/api/store/deal/applyCard",
              .access = Access::kStore,
              .keys = {"trade:open-card"},
              .ids = {{"/member/id", "members", with_member({{"type", "1"}, {"card_id", 1}})},
                      {"card_id",
                       "cards",
                       {{"type", "1"}, {"member", {{"name", "王五"}, {"mobile", "13600000001"}}}}}},
              .handler = apply_card});
  routes.add({.path = "/api/store/deal/useCard",
              .access = Access::kStore,
              .keys = {"trade:usecard"},
              .ids = {{"/member/id", "members",
                       with_member({{"card_id", 1}, {"products", {{{"id", 1}}}}})}},
              .handler = use_card});
  // The exchange dialog opens from the member screens as well as the counter.
  routes.add({.path = "/api/store/deal/exchangeIntegral",
              .access = Access::kStore,
              .keys = {"trade:order", "trade:usecard", "member:detail"},
              .ids = {{"/member/id", "members", with_member({{"product_id", 1}})}},
              .handler = exchange});
}

}  // namespace korva::server::deal
