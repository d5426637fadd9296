#include "areas/auth/accounts.hpp"
#include "areas/auth/auth.hpp"
#include "areas/store/store_repo.hpp"
#include "areas/verify/verify.hpp"
#include "core/api_error.hpp"
#include "core/crypto.hpp"
#include "core/session_store.hpp"
#include "core/validate.hpp"

namespace korva::server::auth {

// A new brand with one (main) store and its brand administrator, signed in at once.
// The picture captcha was spent on the text-message code; the code proves the mobile. Until
// it has, the answer is the same whether the mobile has an account or not.
nlohmann::json register_store(Ctx& ctx) {
  take_code_check(ctx);
  const auto& in = ctx.in();
  const auto store_name =
      in.required_text("store_name", TextRule{.max_chars = 30, .label = "店名"});
  const auto industry_id = in.required_id("industry_id", "门店类型");
  const auto mobile = required_mobile(in);
  const auto code =
      in.required_text("verify_code", TextRule{.max_chars = 6, .label = "短信验证码"});
  const auto password = required_password(in, "password", "密码");
  if (!store::industry_exists(ctx.db(), industry_id)) throw invalid("请选择门店类型");

  verify::consume(ctx, mobile, code);
  if (mobile_taken(ctx.db(), mobile)) throw conflict("该手机号已注册，请直接登录");
  auto hash = hash_password(password);
  if (!hash) throw ApiError(ErrorCode::kInternal, hash.error());
  const NewOwner owner{store_name, industry_id, mobile, *hash, "店长", true};
  const auto made = provision_brand(ctx.db(), ctx.dialect(), owner, ctx.now());
  const auto session = create_session(ctx.db(), made.account_id, made.store_id, ctx.services.now(),
                                      ctx.settings().session_ttl.count());
  return {{"token", session.token}};
}

}  // namespace korva::server::auth
