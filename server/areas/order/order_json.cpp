/*
 * Turns stored order rows into the JSON that the order endpoints send. order_json copies the row's
 * fields, formats its times in the given time zone, shows or masks the member's mobile as
 * JsonOptions allows, and nests the order's own lines with their staff shares and any recharges.
 * Money goes out as text through amount, and type codes are named by order_type_name and
 * line_type_name.
 */
#include "areas/order/order_json.hpp"

#include "areas/member/member_json.hpp"
#include "core/local_time.hpp"
#include "core/money.hpp"

namespace korva::server::order {
namespace {

// Every money field is sent in money_json's text wire form, from integer cents.
nlohmann::json amount(std::int64_t cents) { return money_json(cents, Wire::kText); }

nlohmann::json staffs_json(const std::vector<LineStaff>& staffs) {
  nlohmann::json out = nlohmann::json::array();
  for (const auto& s : staffs) {
    nlohmann::json entry = nlohmann::json::object();
    entry.emplace("staff_id", s.staff_id);
    entry.emplace("staff_name", s.staff_name);
    entry.emplace("performance", amount(s.performance_cents));
    entry.emplace("commission", amount(s.commission_cents));
    out.push_back(std::move(entry));
  }
  return out;
}

nlohmann::json line_json(const OrderLine& line) {
  nlohmann::json out = nlohmann::json::object();
  out.emplace("id", line.id);
  out.emplace("type", line.type);
  out.emplace("type_name", line_type_name(line.type));
  out.emplace("product_id", line.product_id);
  out.emplace("product_name", line.product_name);
  out.emplace("price", amount(line.price_cents));
  out.emplace("number", line.number);
  out.emplace("total_price", amount(line.total_cents));
  out.emplace("staffs", staffs_json(line.staffs));
  return out;
}

nlohmann::json images_json(const std::string& stored) {
  // Parsing with exceptions off turns malformed or empty stored text into a value that is not an
  // array, which gives an empty list. Entries that are not strings are skipped, e.g. ["a.jpg", 3]
  // gives ["a.jpg"].
  auto images = nlohmann::json::parse(stored, nullptr, false);
  if (!images.is_array()) return nlohmann::json::array();
  nlohmann::json out = nlohmann::json::array();
  for (const auto& image : images) {
    if (image.is_string()) out.push_back(image);
  }
  return out;
}

}  // namespace

std::string order_type_name(int type) {
  switch (type) {
    case 1:
      return "项目消费";
    case 2:
      return "快捷收款";
    case 3:
      return "办卡";
    case 4:
      return "充值";
    case 5:
      return "充次";
    case 6:
      return "扣卡";
    case 7:
      return "积分兑换";
    default:
      // Codes outside 1 to 7 fall back to 其他 instead of failing.
      return "其他";
  }
}

std::string line_type_name(int type) {
  switch (type) {
    case 1:
      return "充值";
    case 2:
      return "会员卡";
    case 3:
      return "商品";
    case 4:
      return "服务";
    case 5:
      return "快捷收款";
    case 6:
      return "扣卡";
    case 7:
      return "积分兑换";
    default:
      return "其他";
  }
}

std::string status_name(const OrderRow& order) { return order.refunded_at ? "已退款" : "已完成"; }

nlohmann::json order_json(const OrderRow& o, const std::vector<OrderLine>& lines,
                          const JsonOptions& options, const std::vector<Recharge>& recharges) {
  nlohmann::json out = nlohmann::json::object();
  out.emplace("id", o.id);
  out.emplace("order_number", o.order_number);
  out.emplace("type", o.type);
  out.emplace("type_name", order_type_name(o.type));
  out.emplace("status_name", status_name(o));
  out.emplace("refund", o.refunded_at ? 1 : 0);
  // An order that is not refunded sends refund 0 and an empty refund_at string, not null.
  out.emplace("refund_at",
              o.refunded_at ? format_local(*o.refunded_at, options.timezone) : std::string());
  out.emplace("created_at", format_local(o.created_at, options.timezone));
  out.emplace("operator", nlohmann::json{{"name", o.operator_name}});
  nlohmann::json member = nlohmann::json::object();
  if (o.member_id) member.emplace("id", *o.member_id);
  member.emplace("avatar", o.member_avatar);
  member.emplace("name", o.member_name);
  member.emplace("mobile", member::shown_mobile(o.member_mobile, options.may_see_mobile));
  // Without a member, member_id is sent as 0 while the member object has no id key.
  out.emplace("member_id", o.member_id ? nlohmann::json(*o.member_id) : nlohmann::json(0));
  out.emplace("member", std::move(member));
  out.emplace("remark", o.remark);
  out.emplace("images", images_json(o.images));
  nlohmann::json products = nlohmann::json::array();
  for (const auto& line : lines) {
    // The lines may belong to a whole page of orders, so each order scans them all and keeps its
    // own; a page of 10 orders with 30 lines makes 300 comparisons.
    if (line.order_id == o.id) products.push_back(line_json(line));
  }
  // A balance top-up credits an amount (one "product" of that price), a count top-up the uses
  // of each service (its list price, the number of uses).
  nlohmann::json recharge = nlohmann::json::array();
  for (const auto& r : recharges) {
    // A recharge without a product is a balance credit. For example, 5 uses of a service listed at
    // 30.00 go out as price 30.00, number 5, and a 200.00 credit goes out as price 200.00, number
    // 1.
    const bool credited = !r.product_id;
    recharge.push_back(
        {{"product",
          {{"name", r.name}, {"price", amount(credited ? r.amount_cents : r.product_price_cents)}}},
         {"number", credited ? 1 : r.number}});
  }
  out.emplace("products", std::move(products));
  out.emplace("recharge_products", std::move(recharge));
  out.emplace("total_original_price", amount(o.total_original_cents));
  out.emplace("deduct_amount", amount(o.deduct_cents));
  out.emplace("grade_discount_price", amount(o.grade_discount_cents));
  out.emplace("change_give", amount(o.change_give_cents));
  out.emplace("card_deduct", amount(o.card_deduct_cents));
  out.emplace("integral_deduct", amount(o.integral_deduct_cents));
  out.emplace("integral", o.integral_used);
  out.emplace("integral_earned", o.integral_earned);
  out.emplace("balance", amount(o.balance_cents));
  out.emplace("coupon_id", o.coupon_id);
  out.emplace("coupon_name", o.coupon_name);
  out.emplace("coupon_discount", amount(o.coupon_discount_cents));
  out.emplace("pay_amount", amount(o.pay_cents));
  out.emplace("payment", nlohmann::json{{"name", o.payment_name}});
  return out;
}

}  // namespace korva::server::order
