#pragma once
// Shared reference data: the store-type tree and the per-store configuration the trade
// screens read. Also the bare echo route used by the benchmark.
#include <nlohmann/json.hpp>

#include "core/context.hpp"
#include "core/route.hpp"

namespace korva::server::common {

nlohmann::json industry(Ctx& ctx);  // GET /api/common/industry
nlohmann::json config(Ctx& ctx);    // GET /api/common/config
nlohmann::json echo(Ctx& ctx);      // POST /api/common/echo (only with --bench-echo)

// The payment methods a store starts with; id 3 is the one the shop collects through the
// system (shown without the bookkeeping warning), the others are only recorded.
nlohmann::json default_payment_types();

void add_routes(RouteTable& routes, const Settings& settings);

}  // namespace korva::server::common
