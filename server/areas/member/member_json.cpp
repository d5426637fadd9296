/*
 * Turns member and grade records into the JSON the interface reads. Whether the caller may see
 * mobiles is decided once by may_see_mobile and passed in. shown_mobile then masks a non-empty
 * number as kMaskedMobile. Timestamps go through ctx.local_time, and optional ones become null
 * when absent.
 */
#include "areas/member/member_json.hpp"

#include "core/money.hpp"

namespace korva::server::member {
namespace {

nlohmann::json optional_time(const Ctx& ctx, const std::optional<std::int64_t>& at) {
  if (!at) return nullptr;
  return ctx.local_time(*at);
}

}  // namespace

// The decision rests only on the caller holding the member:phone key.
bool may_see_mobile(const Ctx& ctx) { return ctx.caller().holds(kPhoneKey); }

std::string shown_mobile(const std::string& mobile, bool may_see) {
  // An empty mobile is returned unchanged even when the caller may not see mobiles, so an unbound
  // mobile stays distinct from a masked one.
  if (may_see || mobile.empty()) return mobile;
  return kMaskedMobile;
}

nlohmann::json member_json(const Ctx& ctx, const MemberRow& row, bool may_see) {
  const auto& p = row.profile;
  nlohmann::json grade = nullptr;
  // The nested grade object, and likewise grade_id, is null when the member has no grade.
  if (p.grade_id) grade = {{"id", *p.grade_id}, {"name", row.grade_name}};
  // gender is sent as a string (1 becomes "1"). product_count and products_count carry the same
  // value. The balance goes as text, while the recharge and consume totals go as numbers through
  // money_json.
  return {
      {"id", row.id},
      {"pid", row.pid},
      {"store_id", row.store_id},
      {"name", p.name},
      {"avatar", p.avatar},
      {"gender", std::to_string(p.gender)},
      {"number", p.number},
      {"mobile", shown_mobile(p.mobile, may_see)},
      {"birthday", p.birthday.value_or("")},
      {"grade_id", p.grade_id ? nlohmann::json(*p.grade_id) : nlohmann::json(nullptr)},
      {"grade", grade},
      {"balance", money_json(row.balance_cents, Wire::kText)},
      {"integral", row.integral},
      {"product_count", row.products_count},
      {"products_count", row.products_count},
      {"card_count", row.card_count},
      {"total_recharge_amount", money_json(row.total_recharge_cents, Wire::kNumber)},
      {"total_consume_amount", money_json(row.total_consume_cents, Wire::kNumber)},
      {"total_consume_times", row.total_consume_times},
      {"first_consume_at", optional_time(ctx, row.first_consume_at)},
      {"last_consume_at", optional_time(ctx, row.last_consume_at)},
      {"openid", row.openid},
      {"unionid", row.unionid},
      {"remark", p.remark},
      {"created_at", ctx.local_time(row.created_at)},
      {"updated_at", ctx.local_time(row.updated_at)},
      {"deleted_at", optional_time(ctx, row.deleted_at)},
  };
}

// Grade flags are sent as 1 or 0 integers, and the discount is null when the grade has none.
nlohmann::json grade_json(const GradeRecord& grade) {
  return {
      {"id", grade.id},
      {"name", grade.name},
      {"has_discount", grade.has_discount ? 1 : 0},
      {"discount", grade.discount ? discount_json(*grade.discount) : nlohmann::json(nullptr)},
      {"fast_consume_discount", grade.fast_consume_discount ? 1 : 0},
      {"balance_only", grade.balance_only ? 1 : 0},
      {"item_limit", grade.item_limit ? 1 : 0},
      {"remark", grade.remark},
      {"members_count", grade.members_count},
  };
}

}  // namespace korva::server::member
