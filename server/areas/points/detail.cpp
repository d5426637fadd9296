/*
 * Returns the store's saved points rules as JSON, with defaults filling gaps.
 */
#include "areas/points/points.hpp"
#include "areas/points/points_rules.hpp"

namespace korva::server::points {

nlohmann::json detail(Ctx& ctx) { return rules_json(read_rules(ctx.db(), ctx.store())); }

}  // namespace korva::server::points
