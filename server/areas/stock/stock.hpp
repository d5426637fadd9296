#pragma once
// Stock documents and the movement journal: the inbound and outbound documents made by hand
// on the stock screens (purchase, overflow, other; damage, other), the document list and
// detail, and the journal of every movement with its document number. Stock moves only
// through the ledger (ledger/stock_ledger.hpp); sales write their own kinds there.
#include <nlohmann/json.hpp>

#include "core/context.hpp"
#include "core/route.hpp"

namespace korva::server::stock {

nlohmann::json list(Ctx& ctx);      // POST /api/store/stock/list
nlohmann::json detail(Ctx& ctx);    // POST /api/store/stock/detail
nlohmann::json history(Ctx& ctx);   // POST /api/store/stock/history
nlohmann::json inbound(Ctx& ctx);   // POST /api/store/stock/inbound
nlohmann::json outbound(Ctx& ctx);  // POST /api/store/stock/outbound
// Whether sales may take stock below zero (sales_rule.hpp).
nlohmann::json setting_detail(Ctx& ctx);  // POST /api/store/setting/stock/detail
nlohmann::json setting_form(Ctx& ctx);    // POST /api/store/setting/stock/form

void add_routes(RouteTable& routes);

}  // namespace korva::server::stock
