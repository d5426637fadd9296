/*
 * Lists the store's coupons one page at a time, filtered by a name keyword, a type and a listed
 * state, with each row rendered in the caller's timezone.
 */
#include "areas/coupon/coupon.hpp"
#include "areas/coupon/coupon_json.hpp"
#include "core/api_error.hpp"
#include "core/paging.hpp"

namespace korva::server::coupon {

// `type` empty for every type; `state` "all", "online" (listed) or "offline".
nlohmann::json list(Ctx& ctx) {
  const auto& in = ctx.in();
  const auto paging = read_paging(in);
  CouponFilter filter{.page = paging.page, .page_size = paging.size};
  filter.keyword =
      in.text("keyword", TextRule{.max_chars = 30, .label = "优惠券名称"}).value_or("");
  // A type of 0, like a missing one, leaves the filter unset, so every type is listed.
  if (const auto type = in.integer("type", IntRule{.min = 0, .max = kAmount, .label = "券类型"});
      type && *type != 0) {
    filter.type = static_cast<int>(*type);
  }
  const auto state = in.text("state", TextRule{.max_chars = 10, .label = "状态"}).value_or("all");
  // Listed coupons have status 1 and unlisted ones status 0; "all" sets no status filter.
  if (state == "online") {
    filter.status = 1;
  } else if (state == "offline") {
    filter.status = 0;
  } else if (state != "all") {
    // Any other state text is refused rather than read as "all".
    throw invalid("状态应为 all、online 或 offline");
  }
  const auto page = list_coupons(ctx.db(), ctx.store(), filter);
  const auto& timezone = ctx.caller().timezone();
  return page_json(paging, page.total, page.rows,
                   [&](const auto& row) { return coupon_json(row, timezone); });
}

}  // namespace korva::server::coupon
