/*
 * Answers which objects of the posted `type` kind have commission rules in this store, as their
 * ids in ascending order.
 */
#include "areas/commission/commission.hpp"
#include "areas/commission/rule_form_input.hpp"
#include "areas/commission/rule_repo.hpp"

namespace korva::server::commission {

nlohmann::json configured(Ctx& ctx) {
  const int kind = read_kind(ctx.in(), "type");
  return configured_ids(ctx.db(), ctx.store(), kind);
}

}  // namespace korva::server::commission
