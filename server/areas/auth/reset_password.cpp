#include "areas/auth/accounts.hpp"
#include "areas/auth/auth.hpp"
#include "areas/auth/login_limit.hpp"
#include "areas/verify/verify.hpp"
#include "core/api_error.hpp"
#include "core/crypto.hpp"
#include "core/session_store.hpp"
#include "core/validate.hpp"

namespace korva::server::auth {

// A forgotten password, proven by a text-message code. Every session of the account ends
// and a login lock on the mobile is lifted. Until the code is proven, the answer is the same
// whether the mobile has an account or not.
nlohmann::json reset_password(Ctx& ctx) {
  take_code_check(ctx);
  const auto& in = ctx.in();
  const auto mobile = required_mobile(in);
  const auto code =
      in.required_text("verify_code", TextRule{.max_chars = 6, .label = "短信验证码"});
  const auto password = required_password(in, "password", "新密码");
  verify::consume(ctx, mobile, code);
  const auto account = find_login(ctx.db(), mobile);
  if (!account) throw refused("该手机号未注册");
  auto hash = hash_password(password);
  if (!hash) throw ApiError(ErrorCode::kInternal, hash.error());
  {
    WriteTx tx(ctx.db(), ctx.dialect());
    set_password(ctx.db(), account->id, *hash, ctx.now());
    revoke_account_sessions(ctx.db(), account->id, ctx.now());
    clear_failures(ctx, mobile);
    tx.commit();
  }
  return nullptr;
}

}  // namespace korva::server::auth
