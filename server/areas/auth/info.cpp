/*
 * Answers the caller's own user record for the store the session currently works in.
 */
#include "areas/auth/accounts.hpp"
#include "areas/auth/auth.hpp"

namespace korva::server::auth {

nlohmann::json info(Ctx& ctx) {
  return user_record(ctx.services.db, ctx.db(), ctx.caller().account_id(), ctx.store());
}

}  // namespace korva::server::auth
