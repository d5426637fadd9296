#include "areas/coupon/coupon.hpp"
#include "areas/coupon/coupon_repo.hpp"
#include "core/api_error.hpp"
#include "db/database.hpp"

namespace korva::server::coupon {

// Only a coupon none of which was ever issued can go; an issued one can only be unlisted.
nlohmann::json destroy(Ctx& ctx) {
  const auto id = ctx.in().required_id("id", "优惠券");
  const auto store = ctx.store();
  WriteTx tx(ctx.db(), ctx.dialect());
  const auto coupon = lock_coupon(tx, store, id);
  if (!coupon) throw not_found("优惠券不存在");
  if (coupon->issued_count > 0 || coupon->received_count > 0) {
    throw refused("已发放给会员的券不允许删除，只能下架");
  }
  delete_coupon(tx, store, id);
  tx.commit();
  return nullptr;
}

}  // namespace korva::server::coupon
