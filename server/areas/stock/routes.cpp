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
              .ids = {{"id", "stock_documents"}},
              .handler = detail});
  routes.add({.path = "/api/store/stock/history",
              .access = Access::kStore,
              .keys = readers,
              .handler = history});  // product_id only filters: another store's finds nothing
  // A document line naming another store's product refuses the whole document.
  const auto line_of = [](const char* sub_type) {
    return nlohmann::json{{"sub_type", sub_type},
                          {"products", {{{"product_id", 1}, {"quantity", 1}, {"price", "1"}}}}};
  };
  routes.add({.path = "/api/store/stock/inbound",
              .access = Access::kStore,
              .keys = {"stock:in"},
              .ids = {{"/products/0/product_id", "products", line_of("purchase")}},
              .handler = inbound});
  routes.add({.path = "/api/store/stock/outbound",
              .access = Access::kStore,
              .keys = {"stock:out"},
              .ids = {{"/products/0/product_id", "products", line_of("damage")}},
              .handler = outbound});
  // Sales below zero: read with the journal, changed by whoever receives goods.
  routes.add({.path = "/api/store/setting/stock/detail",
              .access = Access::kStore,
              .keys = readers,
              .handler = setting_detail});
  routes.add({.path = "/api/store/setting/stock/form",
              .access = Access::kStore,
              .keys = {"stock:in"},
              .handler = setting_form});
}

}  // namespace korva::server::stock
