/*
 * Serves deal/fastConsume: read_fast_consume decodes the body and run_deal handles the resulting
 * request.
 */
#include "areas/deal/deal.hpp"
#include "areas/deal/deal_engine.hpp"

namespace korva::server::deal {

nlohmann::json fast_consume(Ctx& ctx) { return run_deal(ctx, read_fast_consume(ctx.in())); }

}  // namespace korva::server::deal
