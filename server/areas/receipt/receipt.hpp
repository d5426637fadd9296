#pragma once
// Receipts: the store's print configuration ("打印设置": print mode, title, closing line and
// the switches of each optional block) and the cloud printer bound to the store. The
// interface lays out and prints local receipts; the back end prints on the cloud printer.
#include <nlohmann/json.hpp>

#include "core/context.hpp"
#include "core/route.hpp"

namespace korva::server::receipt {

nlohmann::json config(Ctx& ctx);          // POST /api/store/setting/printer/config
nlohmann::json config_form(Ctx& ctx);     // POST /api/store/setting/printer/config-form
nlohmann::json printer_detail(Ctx& ctx);  // POST /api/store/setting/printer/detail
nlohmann::json printer_form(Ctx& ctx);    // POST /api/store/setting/printer/form

void add_routes(RouteTable& routes);

}  // namespace korva::server::receipt
