#include "areas/account/account.hpp"
#include "areas/auth/accounts.hpp"
#include "areas/store/store_repo.hpp"
#include "core/api_error.hpp"
#include "core/session_store.hpp"

namespace korva::server::account {

// Moves the session (the same token) to another store of the caller's brand.
nlohmann::json switch_store(Ctx& ctx) {
  const auto store_id = ctx.in().required_id("store_id", "门店");
  const auto target = store::scope_in_brand(ctx.db(), ctx.brand(), store_id);
  if (!target) throw not_found("门店不存在");
  move_session_to_store(ctx.db(), ctx.caller().session_id(), target->store_id());
  return auth::user_record(ctx.services.db, ctx.db(), ctx.caller().account_id(), *target);
}

}  // namespace korva::server::account
