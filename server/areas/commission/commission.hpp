#pragma once
// Commissions ("业绩提成"): the rules per object and job of the settings tab, the
// requested-staff reward switch, and the proposals the cashier's staff dialog asks for. The
// computation itself is commission_calc.hpp; the records of what was earned are written by
// ledger/commission_ledger.hpp.
#include <nlohmann/json.hpp>

#include "core/context.hpp"
#include "core/route.hpp"

namespace korva::server::commission {

nlohmann::json configured(Ctx& ctx);      // POST /api/store/commission/configured
nlohmann::json configurable(Ctx& ctx);    // POST /api/store/commission/configurable
nlohmann::json detail(Ctx& ctx);          // POST /api/store/commission/detail
nlohmann::json form(Ctx& ctx);            // POST /api/store/commission/form
nlohmann::json appoint_detail(Ctx& ctx);  // POST /api/store/commission/appointDetail
nlohmann::json appoint_form(Ctx& ctx);    // POST /api/store/commission/appointForm
nlohmann::json calc(Ctx& ctx);            // POST /api/store/commission/calc
nlohmann::json open_card(Ctx& ctx);       // POST /api/store/commission/openCard

void add_routes(RouteTable& routes);

}  // namespace korva::server::commission
