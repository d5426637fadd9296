#include "areas/member/member.hpp"
#include "areas/member/member_repo.hpp"
#include "areas/upload/upload.hpp"
#include "core/api_error.hpp"

namespace korva::server::member {

// Stores the picture like any upload of the store, then makes it the member's avatar.
nlohmann::json avatar(Ctx& ctx) {
  const auto id = ctx.in().required_id("id", "会员");
  const auto brand = ctx.brand();
  const auto member = find(ctx.db(), brand, id, ctx.now());
  if (!member || member->deleted_at) throw not_found("会员不存在或已删除");
  const auto url = upload::upload(ctx).get<std::string>();
  if (!set_avatar(ctx.db(), brand, id, url, ctx.now())) throw not_found("会员不存在或已删除");
  return url;
}

}  // namespace korva::server::member
