/*
 * Registers the card endpoints. Each entry binds a path to store access, the permission keys, the
 * id fields to check against a table, and the handler. The two sample forms below go with the id
 * checks of the form route.
 */
#include "areas/card/card.hpp"

namespace korva::server::card {
namespace {

// Forms that reach the look-up of their product and grade ids.
const nlohmann::json kCountCard = {{"type", 1},
                                   {"name", "十次卡"},
                                   {"price", "100"},
                                   {"products", {{{"number", 10}}}},
                                   {"valid_type", 1}};
// The stored-value sample, paired with the `grade_id` check of the form route.
const nlohmann::json kStoredCard = {
    {"type", 3}, {"name", "储值卡"}, {"price", 100}, {"charge_money", "100"}, {"valid_type", 1}};

}  // namespace

void add_routes(RouteTable& routes) {
  routes.add({.path = "/api/store/card/list", .access = Access::kStore, .handler = list});
  // The form route checks two ids: the first product's `product_id` (addressed by a JSON pointer
  // path) against products, with the count-card sample, and `grade_id` against member_grades, with
  // the stored-value sample.
  routes.add({.path = "/api/store/card/form",
              .access = Access::kStore,
              .keys = {"card:form"},
              .ids = {{"/products/0/product_id", "products", kCountCard},
                      {"grade_id", "member_grades", kStoredCard}},
              .handler = form});
  // Deletion uses the same "card:form" key as editing, and checks the card id against cards.
  routes.add({.path = "/api/store/card/destroy",
              .access = Access::kStore,
              .keys = {"card:form"},
              .ids = {{"id", "cards"}},
              .handler = destroy});

  // The member detail's card tab and the cashier's card payment.
  routes.add({.path = "/api/store/member/card/list",
              .access = Access::kStore,
              .keys = {"member:list", "member:detail", "trade:order", "trade:quick",
                       "trade:open-card", "trade:usecard"},
              .ids = {{"member_id", "members"}},
              .handler = member_card_list});
}

}  // namespace korva::server::card
