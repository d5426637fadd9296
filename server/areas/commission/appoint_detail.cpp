/*
 * Answers the current store's requested-staff reward switch as {"enabled": …}.
 */
#include "areas/commission/commission.hpp"
#include "areas/commission/rule_repo.hpp"

namespace korva::server::commission {

nlohmann::json appoint_detail(Ctx& ctx) {
  return {{"enabled", appoint_enabled(ctx.db(), ctx.store())}};
}

}  // namespace korva::server::commission
