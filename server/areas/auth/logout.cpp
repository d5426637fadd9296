#include "areas/auth/auth.hpp"
#include "core/session_store.hpp"

namespace korva::server::auth {

// Public: the interface logs out whatever the answer, and an already expired token must not
// raise the re-login dialog. A valid token is revoked.
nlohmann::json logout(Ctx& ctx) {
  if (const Caller* caller = ctx.optional_caller())
    revoke_session(ctx.db(), caller->session_id(), ctx.now());
  return nullptr;
}

}  // namespace korva::server::auth
