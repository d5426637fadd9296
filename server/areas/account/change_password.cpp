#include "areas/account/account.hpp"
#include "areas/auth/accounts.hpp"
#include "areas/auth/login_limit.hpp"
#include "core/api_error.hpp"
#include "core/crypto.hpp"
#include "core/session_store.hpp"
#include "core/validate.hpp"

namespace korva::server::account {

// The current password proves the person at the keyboard; a wrong one counts towards the
// login lock of the mobile. The account's other sessions end; this one stays.
nlohmann::json change_password(Ctx& ctx) {
  const auto& caller = ctx.caller();
  const auto& in = ctx.in();
  const auto mobile = in.required_text("mobile", TextRule{.max_chars = 32, .label = "当前账号"});
  const auto current = in.text("password", TextRule{.max_chars = 64, .trim = false}).value_or("");
  if (current.empty()) throw invalid("当前登录密码不能为空");
  const auto next = required_password(in, "new_password", "新的登录密码");
  if (mobile != caller.data().mobile) throw refused("只能修改当前登录账号的密码");

  const auto attempt = auth::count_try(ctx, mobile);
  const auto account = auth::find_login(ctx.db(), mobile);
  if (!account || account->id != caller.account_id() || account->password_hash.empty() ||
      !verify_password(account->password_hash, current)) {
    auth::fail_login(ctx, attempt, "当前登录密码错误");
  }
  auto hash = hash_password(next);
  if (!hash) throw ApiError(ErrorCode::kInternal, hash.error());
  WriteTx tx(ctx.db(), ctx.dialect());
  auth::set_password(ctx.db(), caller.account_id(), *hash, ctx.now());
  revoke_account_sessions(ctx.db(), caller.account_id(), ctx.now(), caller.session_id());
  auth::clear_failures(ctx, mobile);
  tx.commit();
  return nullptr;
}

}  // namespace korva::server::account
