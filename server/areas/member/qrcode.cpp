#include "areas/member/member.hpp"
#include "areas/member/member_repo.hpp"
#include "core/api_error.hpp"
#include "platform/png.hpp"
#include "platform/qr.hpp"

namespace korva::server::member {

// The binding link carries the member's own random token besides its id, so a link cannot
// be made up for another member.
nlohmann::json qrcode(Ctx& ctx) {
  const auto id = ctx.in().required_id("id", "会员");
  const auto member = find(ctx.db(), ctx.brand(), id, ctx.now());
  if (!member) throw not_found("会员不存在");
  const auto& base = ctx.settings().member_bind_url;
  const std::string link = base + (base.find('?') == std::string::npos ? "?" : "&") +
                           "store=" + std::to_string(ctx.store().store_id()) +
                           "&member=" + std::to_string(id) + "&token=" + member->bind_token;
  auto png = qr_png(link);
  if (!png) throw ApiError(ErrorCode::kInternal, png.error());
  return data_url("image/png", *png);
}

}  // namespace korva::server::member
