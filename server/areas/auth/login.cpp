/*
 * Checks a mobile and password and, on success, opens a new session and returns its token. Every
 * try is counted against the mobile's login lock before the password is checked, and a hash is
 * checked even when no usable account exists.
 */
#include "areas/auth/accounts.hpp"
#include "areas/auth/auth.hpp"
#include "areas/auth/login_limit.hpp"
#include "core/api_error.hpp"
#include "core/crypto.hpp"
#include "core/session_store.hpp"
#include "core/validate.hpp"

namespace korva::server::auth {
namespace {

// Checked when the mobile has no account, so both answers take the same time.
const std::string& stand_in_hash() {
  static const std::string hash = hash_password("korva-stand-in").value();
  return hash;
}

}  // namespace

nlohmann::json login(Ctx& ctx) {
  const auto mobile =
      ctx.in().required_text("mobile", TextRule{.max_chars = 32, .label = "手机号"});
  const auto password =
      ctx.in().text("password", TextRule{.max_chars = 64, .trim = false}).value_or("");
  if (password.empty()) throw invalid("密码不能为空");
  const auto attempt = count_try(ctx, mobile);

  const auto account = find_login(ctx.db(), mobile);
  const bool usable = account && !account->password_hash.empty();
  // verify_password runs before usable is tested, so a hash is checked on every path; an account
  // without a password never matches.
  const bool matched =
      verify_password(usable ? account->password_hash : stand_in_hash(), password) && usable;
  if (!matched) fail_login(ctx, attempt, "手机号或密码错误");
  // Failures are cleared by a right password even when the account then turns out to be disabled.
  clear_failures(ctx, mobile);
  if (account->status != kActive) throw refused("账号已停用，请联系管理员");

  // The session starts now, after the deliberately slow password check.
  const auto session = create_session(ctx.db(), account->id, account->store_id, ctx.services.now(),
                                      ctx.settings().session_ttl.count());
  return {{"token", session.token}};
}

}  // namespace korva::server::auth
