#pragma once
// Trades at the counter ("deal"): the trade screens price a trade (`submit` false) and submit
// it (`submit` true) through one engine (deal_engine.hpp) over one pricing function
// (deal_pricing.hpp). See server/README.md, "How a trade is priced and written".
#include <nlohmann/json.hpp>

#include "core/context.hpp"
#include "core/route.hpp"

namespace korva::server::deal {

nlohmann::json normal(Ctx& ctx);        // POST /api/store/deal/normal
nlohmann::json fast_consume(Ctx& ctx);  // POST /api/store/deal/fastConsume
nlohmann::json apply_card(Ctx& ctx);    // POST /api/store/deal/applyCard
nlohmann::json use_card(Ctx& ctx);      // POST /api/store/deal/useCard
nlohmann::json exchange(Ctx& ctx);      // POST /api/store/deal/exchangeIntegral

void add_routes(RouteTable& routes);

}  // namespace korva::server::deal
