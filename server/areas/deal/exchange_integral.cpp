/*
 * Serves deal/exchangeIntegral: read_exchange decodes the body and run_deal handles the resulting
 * request.
 */
#include "areas/deal/deal.hpp"
#include "areas/deal/deal_engine.hpp"

namespace korva::server::deal {

nlohmann::json exchange(Ctx& ctx) { return run_deal(ctx, read_exchange(ctx.in())); }

}  // namespace korva::server::deal
