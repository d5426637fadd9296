/*
 * Returns the store's coupon statistics as of now, in the caller's timezone.
 */
#include "areas/coupon/coupon.hpp"
#include "areas/coupon/coupon_json.hpp"

namespace korva::server::coupon {

nlohmann::json stats(Ctx& ctx) {
  return stats_json(coupon_stats(ctx.db(), ctx.store(), ctx.now(), ctx.caller().timezone()));
}

}  // namespace korva::server::coupon
