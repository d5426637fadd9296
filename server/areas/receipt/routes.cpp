#include "areas/receipt/receipt.hpp"

namespace korva::server::receipt {

void add_routes(RouteTable& routes) {
  // Every signed-in screen prints receipts with the configuration, so reading it is open.
  routes.add({.path = "/api/store/setting/printer/config",
              .access = Access::kStore,
              .idempotent = true,
              .handler = config});
  routes.add({.path = "/api/store/setting/printer/config-form",
              .access = Access::kStore,
              .keys = {"setting:printer"},
              .idempotent = true,
              .handler = config_form});
  routes.add({.path = "/api/store/setting/printer/detail",
              .access = Access::kStore,
              .keys = {"setting:printer"},
              .idempotent = true,
              .handler = printer_detail});
  // Not run again after a busy database: binding asks the printer's service first.
  routes.add({.path = "/api/store/setting/printer/form",
              .access = Access::kStore,
              .keys = {"setting:printer"},
              .handler = printer_form});
}

}  // namespace korva::server::receipt
