/*
 * Builds the receipt text one printed line at a time. A header gives the store, order number,
 * type, local time, operator and customer. Each of the order's lines gets two text lines. Then
 * come the amounts, where only the total is always printed and every other figure only when
 * positive, followed by the paid amount with its payment name, a refund status and the remark.
 */
#include "areas/order/receipt_text.hpp"

#include "areas/order/order_json.hpp"
#include "core/local_time.hpp"
#include "core/money.hpp"

namespace korva::server::order {
namespace {

std::string yuan_text(std::int64_t cents) {
  // Uses the two-decimal text form of money_json. For example, 3000 cents gives "30.00".
  return money_json(cents, Wire::kText).get<std::string>();
}

// 138****8000: the middle digits hidden.
std::string printed_mobile(const std::string& mobile) {
  // Only 11-character mobiles are masked: "13800138000" becomes "138****8000". Any other length
  // prints as stored.
  if (mobile.size() != 11) return mobile;
  return mobile.substr(0, 3) + "****" + mobile.substr(7);
}

}  // namespace

std::string receipt_text(const std::string& store_name, const OrderRow& o,
                         const std::vector<OrderLine>& lines, const std::string& timezone) {
  std::string out;
  const auto line = [&](const std::string& text) { out += text + "\n"; };
  // always prints a zero amount too. It is used only for the total, so a fully discounted order
  // still shows ¥0.00.
  const auto amount = [&](const char* label, std::int64_t cents, bool always = false) {
    if (always || cents > 0) line(std::string(label) + "¥" + yuan_text(cents));
  };
  line(store_name);
  line("--------------------------------");
  line("订单编号：" + o.order_number);
  line("消费类型：" + order_type_name(o.type));
  line("开单时间：" + format_local(o.created_at, timezone));
  if (!o.operator_name.empty()) line("开单员工：" + o.operator_name);
  line("顾客：" + o.member_name +
       (o.member_mobile.empty() ? std::string() : " " + printed_mobile(o.member_mobile)));
  line("--------------------------------");
  for (const auto& l : lines) {
    // Lines of other orders in the vector are skipped, so a list covering several orders prints
    // only this one's.
    if (l.order_id != o.id) continue;
    line(l.product_name);
    line("  " + yuan_text(l.price_cents) + " x " + std::to_string(l.number) + " = " +
         yuan_text(l.total_cents));
  }
  line("--------------------------------");
  amount("总金额：", o.total_original_cents, true);
  amount("会员优惠：", o.deduct_cents);
  amount("等级折扣：", o.grade_discount_cents);
  amount("订单优惠：", o.change_give_cents);
  amount("会员卡抵扣：", o.card_deduct_cents);
  amount("积分抵扣：", o.integral_deduct_cents);
  amount("余额抵扣：", o.balance_cents);
  amount("优惠券抵扣：", o.coupon_discount_cents);
  if (o.pay_cents > 0) line("实收金额（" + o.payment_name + "）：¥" + yuan_text(o.pay_cents));
  if (o.refunded_at) line("状态：已退款");
  if (!o.remark.empty()) line("备注：" + o.remark);
  return out;
}

}  // namespace korva::server::order
