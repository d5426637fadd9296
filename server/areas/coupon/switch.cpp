#include "areas/coupon/coupon.hpp"
#include "areas/coupon/held_coupon_repo.hpp"
#include "core/api_error.hpp"
#include "db/database.hpp"

namespace korva::server::coupon {

// Off: the counter offers and applies no coupon; definitions and held coupons stay.
nlohmann::json switch_detail(Ctx& ctx) {
  return {{"enabled", coupons_enabled(ctx.db(), ctx.store()) ? 1 : 0}};
}

nlohmann::json switch_form(Ctx& ctx) {
  const auto enabled = ctx.in().flag("enabled");
  if (!enabled) throw invalid("enabled不能为空");
  WriteTx tx(ctx.db(), ctx.dialect());
  set_coupons_enabled(tx.sql(), ctx.store(), *enabled, ctx.now());
  tx.commit();
  return nullptr;
}

}  // namespace korva::server::coupon
