/*
 * Builds the JSON objects the screens read for a coupon definition, a held coupon record and the
 * statistics summary. Times are formatted in the given zone, and money goes through money_json as
 * numbers. The coupon_text helpers supply ready-made descriptions next to the raw fields.
 * record_json takes the status of a HeldRow as held_from derived it, so is_expired follows the
 * read time rather than a stored flag.
 */
#include "areas/coupon/coupon_json.hpp"

#include "areas/coupon/coupon_text.hpp"
#include "areas/member/member_json.hpp"
#include "core/local_time.hpp"
#include "core/money.hpp"

namespace korva::server::coupon {
namespace {

// An absent time becomes JSON null. A present one keeps the first 16 characters of format_local:
// the date and the minute, in the form the coupon form accepts.
nlohmann::json minute_json(const std::optional<std::int64_t>& at, const std::string& timezone) {
  if (!at) return nullptr;
  return format_local(*at, timezone).substr(0, 16);
}

// Unlike minute_json, an absent time becomes an empty string, and a present one keeps its seconds.
std::string time_text(const std::optional<std::int64_t>& at, const std::string& timezone) {
  return at ? format_local(*at, timezone) : std::string();
}

}  // namespace

nlohmann::json value_json(const CouponFields& f) {
  // Discount values are per mille and go through discount_json, while amounts are cents shown as
  // yuan.
  return f.type == kDiscount ? discount_json(f.value) : money_json(f.value, Wire::kNumber);
}

nlohmann::json coupon_json(const CouponRow& row, const std::string& timezone) {
  const auto& f = row.fields;
  nlohmann::json out = nlohmann::json::object();
  out.emplace("id", row.id);
  out.emplace("name", f.name);
  out.emplace("type", f.type);
  out.emplace("type_text", type_text(f.type));
  out.emplace("value", value_json(f));
  out.emplace("min_amount", money_json(f.min_amount_cents, Wire::kNumber));
  out.emplace("max_discount", money_json(f.max_discount_cents, Wire::kNumber));
  out.emplace("scope_type", f.scope_type);
  // This list is empty unless the coupon applies to chosen items.
  out.emplace("product_ids", f.product_ids);
  out.emplace("valid_type", f.valid_type);
  out.emplace("valid_days", f.valid_days);
  out.emplace("start_at", minute_json(f.start_at, timezone));
  out.emplace("end_at", minute_json(f.end_at, timezone));
  out.emplace("per_limit", f.per_limit);
  out.emplace("total_count", f.total_count);
  out.emplace("issued_count", row.issued_count);
  out.emplace("status", f.status);
  out.emplace("remark", f.remark);
  out.emplace("value_text", value_text(f));
  out.emplace("threshold_text", threshold_text(f));
  out.emplace("scope_text", scope_text(f));
  out.emplace("validity_text", validity_text(f, timezone));
  out.emplace("received_count", row.received_count);
  // used_count_real is the count of held coupons with status 1 from the row's subquery. It is a
  // separate figure from issued_count, which is kept on the coupon itself.
  out.emplace("used_count_real", row.used_count);
  out.emplace("created_at", format_local(row.created_at, timezone));
  return out;
}

nlohmann::json record_json(const HeldRow& row, bool show_mobile, const std::string& timezone) {
  const auto& f = row.coupon.fields;
  nlohmann::json out = nlohmann::json::object();
  out.emplace("id", row.id);
  out.emplace("member_id", row.member_id);
  out.emplace("member_name", row.member_name);
  // For a deleted member, held_from leaves the mobile empty before it reaches shown_mobile.
  out.emplace("member_mobile", member::shown_mobile(row.member_mobile, show_mobile));
  out.emplace("status", row.status);
  out.emplace("status_text", status_text(row.status));
  // Status 2 is never stored. It is derived when the row is read, for an unused coupon already
  // past expire_at.
  out.emplace("is_expired", row.status == 2);
  out.emplace("source", row.source);
  out.emplace("discount_amount", money_json(row.discount_cents, Wire::kNumber));
  out.emplace("received_at", format_local(row.received_at, timezone));
  out.emplace("used_at", time_text(row.used_at, timezone));
  out.emplace("expire_at", format_local(row.expire_at, timezone));
  // A coupon not spent on an order gives null here.
  out.emplace("order_id", row.order_id ? nlohmann::json(*row.order_id) : nlohmann::json());
  out.emplace("coupon_id", row.coupon.id);
  out.emplace("coupon_name", f.name);
  out.emplace("coupon_type", f.type);
  out.emplace("coupon_value", value_text(f));
  out.emplace("coupon_threshold", threshold_text(f));
  out.emplace("coupon_scope", scope_text(f));
  return out;
}

nlohmann::json stats_json(const CouponStats& s) {
  nlohmann::json out = nlohmann::json::object();
  out.emplace("coupon_count", s.coupon_count);
  out.emplace("online_count", s.online_count);
  out.emplace("issued_count", s.issued_count);
  out.emplace("used_count", s.used_count);
  // Percent with one decimal, halves up, from integers.
  const auto tenths =
      s.issued_count > 0 ? (s.used_count * 2000 + s.issued_count) / (2 * s.issued_count) : 0;
  // Rounding example: 1 used of 3 issued gives (2000 + 3) / 6 = 333 tenths, sent as 33.3. With
  // nothing issued the rate is 0.
  out.emplace("used_rate", static_cast<double>(tenths) / 10.0);
  out.emplace("member_count", s.member_count);
  out.emplace("today_issued", s.today_issued);
  out.emplace("discount_total", money_json(s.discount_cents, Wire::kNumber));
  nlohmann::json trend = nlohmann::json::array();
  for (const auto& day : s.trend) {
    // Each trend day carries the "MM-DD" label that coupon_stats built.
    trend.push_back({{"date", day.date}, {"issued", day.issued}, {"used", day.used}});
  }
  out.emplace("trend", std::move(trend));
  return out;
}

}  // namespace korva::server::coupon
