#include "areas/staff/staff.hpp"
#include "areas/staff/staff_repo.hpp"
#include "core/api_error.hpp"
#include "platform/png.hpp"
#include "platform/qr.hpp"

namespace korva::server::staff {

// The binding link carries the staff member's own random token besides its id, so a link
// cannot be made up for another staff member.
nlohmann::json qrcode(Ctx& ctx) {
  const auto id = ctx.in().required_id("id", "员工");
  const auto token = bind_token(ctx.db(), ctx.store(), id);
  if (!token) throw not_found("员工不存在");
  const auto& base = ctx.settings().staff_bind_url;
  const std::string link = base + (base.find('?') == std::string::npos ? "?" : "&") +
                           "store=" + std::to_string(ctx.store().store_id()) +
                           "&staff=" + std::to_string(id) + "&token=" + *token;
  auto png = qr_png(link);
  if (!png) throw ApiError(ErrorCode::kInternal, png.error());
  return {{"url", data_url("image/png", *png)}};
}

}  // namespace korva::server::staff
