/*
 * Parses the request with read_use_card from the context's input and returns what run_deal gives
 * for it.
 */
#include "areas/deal/deal.hpp"
#include "areas/deal/deal_engine.hpp"

namespace korva::server::deal {

nlohmann::json use_card(Ctx& ctx) { return run_deal(ctx, read_use_card(ctx.in())); }

}  // namespace korva::server::deal
