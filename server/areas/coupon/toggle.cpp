#include "areas/coupon/coupon.hpp"
#include "areas/coupon/coupon_repo.hpp"
#include "core/api_error.hpp"
#include "db/database.hpp"

namespace korva::server::coupon {

// Lists (1) or unlists (0) the coupon in the shop. Coupons already held stay usable.
nlohmann::json toggle(Ctx& ctx) {
  const auto id = ctx.in().required_id("id", "优惠券");
  const auto status = ctx.in().flag("status");
  if (!status) throw invalid("状态不能为空");
  WriteTx tx(ctx.db(), ctx.dialect());
  if (!set_status(tx, ctx.store(), id, *status ? 1 : 0, ctx.now())) {
    throw not_found("优惠券不存在");
  }
  tx.commit();
  return nullptr;
}

}  // namespace korva::server::coupon
