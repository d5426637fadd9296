#include "areas/coupon/coupon.hpp"
#include "areas/coupon/coupon_repo.hpp"
#include "core/api_error.hpp"
#include "platform/png.hpp"
#include "platform/qr.hpp"

namespace korva::server::coupon {

// The promotion code: the claim page's link with the store, the coupon and the coupon's own
// random token, so a link cannot be made up for another coupon.
nlohmann::json qrcode(Ctx& ctx) {
  const auto id = ctx.in().required_id("id", "优惠券");
  const auto coupon = find_coupon(ctx.db(), ctx.store(), id);
  if (!coupon) throw not_found("优惠券不存在");
  const auto& base = ctx.settings().coupon_claim_url;
  const std::string link = base + (base.find('?') == std::string::npos ? "?" : "&") +
                           "store=" + std::to_string(ctx.store().store_id()) +
                           "&coupon=" + std::to_string(id) + "&token=" + coupon->claim_token;
  auto png = qr_png(link);
  if (!png) throw ApiError(ErrorCode::kInternal, png.error());
  return {{"image", data_url("image/png", *png)}, {"url", link}};
}

}  // namespace korva::server::coupon
