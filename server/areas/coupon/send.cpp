/*
 * Issues a coupon to chosen members or to every live member of the brand, inside one write
 * transaction that locks the coupon row first. The handler checks the request, then that the
 * coupon is listed, within its claim period and not used up, resolves the members, calls issue,
 * and builds a summary from the counts it returns.
 */
#include <algorithm>

#include "areas/coupon/coupon.hpp"
#include "areas/coupon/held_coupon_repo.hpp"
#include "core/api_error.hpp"
#include "db/database.hpp"

namespace korva::server::coupon {
namespace {

constexpr std::size_t kMaxChosenMembers = 1000;

// Adds the skipped and left-out parts only when their counts are above zero.
std::string message_of(const IssueResult& r) {
  auto text = "已派发 " + std::to_string(r.sent) + " 张";
  if (r.skipped > 0) text += "，" + std::to_string(r.skipped) + " 位会员已达每人限领，已跳过";
  if (r.left_out > 0) text += "，发行量已发完，" + std::to_string(r.left_out) + " 位会员未派发";
  return text;
}

}  // namespace

// Sends `count` coupons to each chosen member (or every member of the brand with `to_all`),
// skipping members at the per-member limit and stopping at the coupon's total.
nlohmann::json send(Ctx& ctx) {
  const auto& in = ctx.in();
  const auto id = in.required_id("id", "优惠券");
  const bool to_all = in.flag("to_all").value_or(false);
  const auto count =
      in.integer("count", IntRule{.min = 1, .max = 10, .label = "每人张数"}).value_or(1);
  auto chosen =
      in.integer_list("member_ids", ListRule{.max_items = kMaxChosenMembers, .label = "会员"},
                      IntRule{.min = 1, .label = "会员"})
          .value_or(std::vector<std::int64_t>{});
  // live_members returns ascending ids without duplicates, so sorting and deduplicating here lets
  // the size check below count each member once: [3,1,3] becomes [1,3].
  std::sort(chosen.begin(), chosen.end());
  chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
  if (!to_all && chosen.empty()) throw invalid("请选择要派发的会员");

  const auto store = ctx.store();
  WriteTx tx(ctx.db(), ctx.dialect());
  const auto coupon = lock_coupon(tx, store, id);
  if (!coupon) throw not_found("优惠券不存在");
  const auto& f = coupon->fields;
  if (f.status != 1) throw refused("请先上架该优惠券再派发");
  if (f.valid_type == kFixedPeriod && f.end_at && *f.end_at < ctx.now()) {
    throw refused("优惠券已过领取时间，无法派发");
  }
  // A total_count of 0 means unlimited, so the check is skipped.
  if (f.total_count > 0 && coupon->issued_count >= f.total_count) {
    throw refused("优惠券已发完，可调高发行量后再派发");
  }
  std::vector<std::int64_t> members;
  if (to_all) {
    members = all_live_members(tx.sql(), store.brand());
  } else {
    members = live_members(tx.sql(), store.brand(), chosen);
    // Any chosen id that is not a live member of this brand fails the whole send before anything
    // is issued.
    if (members.size() != chosen.size()) throw not_found("会员不存在");
  }
  const auto result =
      issue(tx, store, *coupon, members, count, kSent, ctx.now(), ctx.caller().timezone());
  tx.commit();
  return {{"message", message_of(result)}, {"sent", result.sent}, {"skipped", result.skipped}};
}

}  // namespace korva::server::coupon
