/*
 * Reads an apply-card request and runs it through the shared deal flow.
 */
#include "areas/deal/deal.hpp"
#include "areas/deal/deal_engine.hpp"

namespace korva::server::deal {

nlohmann::json apply_card(Ctx& ctx) { return run_deal(ctx, read_apply_card(ctx.in())); }

}  // namespace korva::server::deal
