/*
 * Registers the commission endpoints, all with store access. The settings endpoints require the
 * commission setting key, calc and openCard require the cashier trade keys, and appointDetail is
 * registered without any key.
 */
#include "areas/commission/commission.hpp"

namespace korva::server::commission {

void add_routes(RouteTable& routes) {
  // One key list is shared by all the settings routes, so they are gated the same way.
  const std::vector<std::string> settings = {"setting:commission"};
  routes.add({.path = "/api/store/commission/configured",
              .access = Access::kStore,
              .keys = settings,
              .handler = configured});
  routes.add({.path = "/api/store/commission/configurable",
              .access = Access::kStore,
              .keys = settings,
              .handler = configurable});
  // Rules of an object: a product (type 1) aimed at by its id.
  const nlohmann::json of_product = {{"configurable_type", 1}};
  routes.add({.path = "/api/store/commission/detail",
              .access = Access::kStore,
              .keys = settings,
              .ids = {{"configurable_id", "products", of_product}},
              .handler = detail});
  // Form names the same product target as detail, with an empty configs list beside it.
  routes.add({.path = "/api/store/commission/form",
              .access = Access::kStore,
              .keys = settings,
              .ids = {{"configurable_id",
                       "products",
                       {{"configurable_type", 1}, {"configs", nlohmann::json::array()}}}},
              .handler = form});
  routes.add({.path = "/api/store/commission/appointForm",
              .access = Access::kStore,
              .keys = settings,
              .handler = appoint_form});
  // The switch decides whether the cashier's staff dialog shows "是否指定".
  routes.add({.path = "/api/store/commission/appointDetail",
              .access = Access::kStore,
              .handler = appoint_detail});

  // Proposals for the staff dialog of the four trade screens.
  const std::vector<std::string> cashier = {"trade:order", "trade:quick", "trade:open-card",
                                            "trade:usecard"};
  // calc serves all four trade screens, so it accepts any of the cashier keys; its `ids` entries
  // are JSON pointers to the first product id and the first staff id in the body.
  routes.add({.path = "/api/store/commission/calc",
              .access = Access::kStore,
              .keys = cashier,
              .ids = {{"/products/0/id",
                       "products",
                       {{"type", "consume"}, {"products", {{{"id", 1}, {"number", 1}}}}}},
                      {"/staffs/0/id",
                       "accounts",
                       {{"type", "fast-stored"}, {"amount", "10"}, {"staffs", {{{"id", 1}}}}}}},
              .handler = calc});
  // openCard is limited to the open-card screen key, and its pointer targets the card id in the
  // body.
  routes.add({.path = "/api/store/commission/openCard",
              .access = Access::kStore,
              .keys = {"trade:open-card"},
              .ids = {{"/card/id", "cards", {{"card", {{"id", 1}, {"price", "100"}}}}}},
              .handler = open_card});
}

}  // namespace korva::server::commission
