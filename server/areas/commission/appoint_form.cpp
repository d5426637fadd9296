/*
 * Sets the store's requested-staff reward switch from the required `enabled` flag, stamped with
 * the request time, and answers null.
 */
#include "areas/commission/commission.hpp"
#include "areas/commission/rule_repo.hpp"
#include "core/api_error.hpp"

namespace korva::server::commission {

nlohmann::json appoint_form(Ctx& ctx) {
  const auto enabled = ctx.in().flag("enabled");
  if (!enabled) throw invalid("enabled不能为空");
  set_appoint_enabled(ctx.db(), ctx.store(), *enabled, ctx.now());
  return nullptr;
}

}  // namespace korva::server::commission
