/*
 * Looks up a member of the caller's brand by the required id and returns its JSON, with the mobile
 * shown only when may_see_mobile allows; deleted_at is not checked here.
 */
#include "areas/member/member.hpp"
#include "areas/member/member_json.hpp"
#include "core/api_error.hpp"

namespace korva::server::member {

nlohmann::json detail(Ctx& ctx) {
  const auto id = ctx.in().required_id("id", "会员");
  const auto row = find(ctx.db(), ctx.brand(), id, ctx.now());
  if (!row) throw not_found("会员不存在");
  return member_json(ctx, *row, may_see_mobile(ctx));
}

}  // namespace korva::server::member
