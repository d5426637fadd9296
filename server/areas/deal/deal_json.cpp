/*
 * Builds the answer of a priced or submitted deal. Every amount is shown in yuan. The member's
 * mobile is masked unless the caller may see it. Only usable coupons that are still held are
 * listed. One product entry is made per line, with its staff commissions. deal.lines,
 * pricing.lines, result.lines and staff are read at the same index. Order id and number are added
 * only after a submission.
 */
#include "areas/deal/deal_json.hpp"

#include <algorithm>

#include "areas/coupon/coupon_text.hpp"
#include "core/local_time.hpp"
#include "core/money.hpp"

namespace korva::server::deal {
namespace {

nlohmann::json member_json(const ResolvedDeal& deal, bool show_phone,
                           const std::optional<Submitted>& submitted) {
  const auto& m = deal.member;
  nlohmann::json out = nlohmann::json::object();
  if (m.id) out.emplace("id", *m.id);
  out.emplace("name", m.name);
  // An empty mobile shows "-"; otherwise callers without phone permission see "****".
  out.emplace("mobile", m.mobile.empty() ? "-" : (show_phone ? m.mobile : "****"));
  out.emplace("avatar", m.avatar);
  // After a submission, a known member shows the balance returned by the write; walk-ins and
  // price-only answers show the balance that was read.
  const auto balance = submitted && m.id ? submitted->balance_after_cents : m.balance_cents;
  out.emplace("balance", money_json(balance, Wire::kText));
  return out;
}

nlohmann::json staff_json(const std::vector<commission::StaffCommission>& staff) {
  nlohmann::json out = nlohmann::json::array();
  for (const auto& s : staff) {
    nlohmann::json entry = nlohmann::json::object();
    entry.emplace("id", s.staff_id);
    entry.emplace("commission", yuan(s.commission_cents));
    entry.emplace("appoint_commission", yuan(s.appoint_commission_cents));
    entry.emplace("performance", yuan(s.performance_cents));
    // The flags are sent as 1 or 0 and not as booleans.
    entry.emplace("is_appoint", s.is_appoint ? 1 : 0);
    entry.emplace("is_manual", s.is_manual ? 1 : 0);
    out.push_back(std::move(entry));
  }
  return out;
}

// The usable coupons, best first, with their ready-made texts and their discount here.
nlohmann::json coupons_json(const ResolvedDeal& deal, const DealResult& result) {
  nlohmann::json out = nlohmann::json::array();
  // The order of result.coupons is kept. A choice whose id is not among the held coupons is
  // skipped.
  for (const auto& choice : result.coupons) {
    const auto held = std::find_if(deal.held_coupons.begin(), deal.held_coupons.end(),
                                   [&](const auto& h) { return h.id == choice.id; });
    if (held == deal.held_coupons.end()) continue;
    const auto& f = held->coupon.fields;
    nlohmann::json entry = nlohmann::json::object();
    entry.emplace("id", choice.id);
    entry.emplace("coupon_id", held->coupon.id);
    entry.emplace("name", f.name);
    entry.emplace("type", f.type);
    entry.emplace("value_text", coupon::value_text(f));
    entry.emplace("threshold_text", coupon::threshold_text(f));
    entry.emplace("scope_text", coupon::scope_text(f));
    // Only the first 16 characters of the formatted local expiry are shown, in the store's
    // timezone.
    entry.emplace("validity_text",
                  "有效期至 " + format_local(held->expire_at, deal.timezone).substr(0, 16));
    entry.emplace("expire_at", format_local(held->expire_at, deal.timezone).substr(0, 16));
    entry.emplace("discount", yuan(choice.discount_cents));
    out.push_back(std::move(entry));
  }
  return out;
}

}  // namespace

nlohmann::json deal_json(const ResolvedDeal& deal, const DealResult& result,
                         const std::vector<std::vector<commission::StaffCommission>>& staff,
                         bool show_phone, const std::optional<Submitted>& submitted) {
  nlohmann::json out = nlohmann::json::object();
  out.emplace("pay_amount", yuan(result.pay_cents));
  out.emplace("total_original_price", yuan(result.total_original_cents));
  out.emplace("total_price", yuan(result.total_price_cents));
  out.emplace("total_deduct_price", yuan(result.total_deduct_cents));
  out.emplace("grade_discount_price", yuan(result.grade_discount_cents));
  out.emplace("balance_deduct", yuan(result.balance_deduct_cents));
  out.emplace("card_deduct", yuan(result.card_deduct_cents));
  out.emplace("change_give", yuan(result.change_give_cents));
  out.emplace("integral_cash_enabled", result.integral_cash_enabled);
  out.emplace("max_deduct_integral", result.max_deduct_integral);
  out.emplace("max_deduct_amount", yuan(result.max_deduct_cents));
  out.emplace("use_integral", result.use_integral);
  out.emplace("integral_deduct", yuan(result.integral_deduct_cents));
  out.emplace("integral_earned", result.points_earned);
  out.emplace("exchange_integral", result.exchange_points);
  out.emplace("coupons", coupons_json(deal, result));
  out.emplace("coupon_id", result.coupon_id);
  out.emplace("coupon_discount", yuan(result.coupon_discount_cents));
  out.emplace("member", member_json(deal, show_phone, submitted));
  nlohmann::json lines = nlohmann::json::array();
  for (std::size_t i = 0; i < deal.lines.size(); ++i) {
    const auto& line = deal.lines[i];
    const auto& priced = result.lines[i];
    const auto& input = deal.pricing.lines[i];
    nlohmann::json entry = nlohmann::json::object();
    entry.emplace("id", line.product_id);
    entry.emplace("type", static_cast<int>(line.kind));
    entry.emplace("name", line.name);
    entry.emplace("original_price", yuan(line.list_price_cents));
    entry.emplace("price", yuan(priced.unit_price_cents));
    entry.emplace("number", input.number);
    entry.emplace("is_custom_price", input.custom_price_cents.has_value());
    // The line total is the unit price times the number. For example, 2500 cents times 3 gives
    // 7500, shown in yuan.
    entry.emplace("total", yuan(priced.unit_price_cents * input.number));
    entry.emplace("grade_discount", yuan(priced.grade_discount_cents));
    entry.emplace("amount", yuan(priced.amount_cents));
    entry.emplace("staffs", staff_json(staff[i]));
    lines.push_back(std::move(entry));
  }
  out.emplace("products", std::move(lines));
  // order_id and order_number appear only on a submitted deal; a price-only answer omits them.
  if (submitted) {
    out.emplace("order_id", submitted->order_id);
    out.emplace("order_number", submitted->order_number);
  }
  return out;
}

}  // namespace korva::server::deal
