#include "areas/coupon/coupon.hpp"
#include "areas/coupon/coupon_json.hpp"
#include "areas/member/member_json.hpp"
#include "core/api_error.hpp"
#include "core/paging.hpp"
#include "db/query.hpp"

namespace korva::server::coupon {

// The coupons issued of one coupon of the store (`coupon_id`), or the coupons one member of
// the brand holds (`member_id`, the member detail: every store's), newest first; `status`
// empty for all, 0 unused, 1 used, 2 expired, as of now.
nlohmann::json records(Ctx& ctx) {
  const auto& in = ctx.in();
  const auto paging = read_paging(in);
  RecordFilter filter{.page = paging.page, .page_size = paging.size};
  filter.coupon_id = in.id("coupon_id", "优惠券");
  filter.member_id = in.id("member_id", "会员");
  if (const auto status = in.integer("status", IntRule{.min = 0, .max = 2, .label = "状态"})) {
    filter.status = static_cast<int>(*status);
  }
  const auto store = ctx.store();
  if (filter.member_id) {
    Query q("SELECT COUNT(*)");
    q.from("members m", store.brand()).where("m.id = ").value(*filter.member_id);
    if (q.integer(ctx.db()) == 0) throw not_found("会员不存在");
  } else if (filter.coupon_id) {
    // Without the coupon screen's key, a caller (the member detail) reads members' coupons only.
    if (!ctx.caller().holds("marketing:coupon")) throw forbidden();
    if (!find_coupon(ctx.db(), store, *filter.coupon_id)) throw not_found("优惠券不存在");
  } else {
    throw invalid("请选择优惠券");
  }
  const auto page = list_records(ctx.db(), store, filter, ctx.now());
  const bool show = member::may_see_mobile(ctx);
  const auto& timezone = ctx.caller().timezone();
  return page_json(paging, page.total, page.rows,
                   [&](const auto& row) { return record_json(row, show, timezone); });
}

}  // namespace korva::server::coupon
