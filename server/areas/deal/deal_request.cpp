/*
 * Turns a request's fields into a DealRequest for each kind of trade: item consumption, the quick
 * amount, card sales and top-ups, card use and points exchange. Each reader calls read_common()
 * for the member, payment, flags, order discount, coupon, images and remark. It then overrides the
 * fields its kind does not take and reads its own lines. Limits reuse the pricing bounds such as
 * kMaxLines, kMaxNumber and kMaxUnitCents. A broken rule throws the error from invalid(), and no
 * partial request is returned.
 */
#include "areas/deal/deal_request.hpp"

#include "core/api_error.hpp"
#include "core/validate.hpp"

namespace korva::server::deal {
namespace {

// The order discount is bounded by one unit price's limit either way. A negative value is accepted
// here, and price_deal clamps it to 0.
constexpr std::int64_t kMaxOrderDiscount = kMaxUnitCents;

MemberRef read_member(const Fields& in) {
  MemberRef out;
  const auto member = in.object("member");
  if (!member) return out;
  out.id = member->integer("id", IntRule{.min = 0, .label = "会员"});
  // An id of 0 means no member, the same as an absent id.
  if (out.id && *out.id == 0) out.id.reset();
  out.name = member->text("name", TextRule{.max_chars = 50, .label = "会员名称"}).value_or("");
  auto mobile =
      member->text("mobile", TextRule{.max_chars = 20, .label = "会员手机号"}).value_or("");
  // A lone dash is read as no number.
  if (mobile == "-") mobile.clear();
  // The masked form passes the check and is cleared just after; any other non-empty value must be
  // a mobile number.
  if (!mobile.empty() && mobile != "****" && !is_mobile(mobile)) {
    throw invalid("请输入正确的 11 位手机号");
  }
  if (mobile == "****") mobile.clear();  // a masked number names nobody
  out.mobile = std::move(mobile);
  return out;
}

void read_common(const Fields& in, DealRequest& out) {
  out.member = read_member(in);
  if (const auto payment = in.object("payment")) {
    // An absent payment object leaves payment_id empty; a present one needs an id of at least 1.
    out.payment_id = payment->integer("id", IntRule{.min = 1, .label = "收款方式"});
  }
  out.submit = in.flag("submit").value_or(false);
  out.use_integral = in.flag("use_integral").value_or(false);
  out.change_give_cents = in.money("change_give", MoneyRule{.min_cents = -kMaxOrderDiscount,
                                                            .max_cents = kMaxOrderDiscount,
                                                            .label = "订单优惠"})
                              .value_or(0);
  out.coupon_id = in.integer("coupon_id", IntRule{.min = 0, .label = "优惠券"}).value_or(0);
  out.images = in.text_list("images", ListRule{.max_items = 9, .label = "订单图片"},
                            TextRule{.max_chars = 500, .label = "订单图片"})
                   .value_or(std::vector<std::string>{});
  for (const auto& url : out.images) {
    const bool web = url.starts_with("https://") || url.starts_with("http://");
    // Only http or https links and root-relative paths pass; a path starting with two slashes
    // would name another host, so it is refused.
    if (!web && !(url.starts_with("/") && !url.starts_with("//"))) {
      throw invalid("订单图片地址无效");
    }
  }
  out.remark = in.text("remark", TextRule{.max_chars = 150, .multiline = true, .label = "订单备注"})
                   .value_or("");
}

}  // namespace

DealRequest read_normal(const Fields& in) {
  DealRequest out;
  out.kind = DealKind::kNormal;
  read_common(in, out);
  // An absent list reads as empty and is refused just below; at most kMaxLines products are read.
  const auto products = in.objects("products", ListRule{.max_items = kMaxLines, .label = "商品"})
                            .value_or(std::vector<Fields>{});
  if (products.empty()) throw invalid("请选择商品或服务");
  for (const auto& product : products) {
    RequestLine line;
    line.product_id = product.required_id("id", "商品");
    line.number = product.integer("number", IntRule{.min = 1, .max = kMaxNumber, .label = "数量"})
                      .value_or(1);
    // A custom price is read only under is_custom_price, and then the price is required; without
    // the flag, a sent price is not read.
    if (product.flag("is_custom_price").value_or(false)) {
      line.custom_price_cents =
          product.money("price", MoneyRule{.max_cents = kMaxUnitCents, .label = "售价"});
      if (!line.custom_price_cents) throw invalid("售价不能为空");
    }
    line.staffs = commission::read_staff_choices(product);
    out.lines.push_back(std::move(line));
  }
  return out;
}

DealRequest read_fast_consume(const Fields& in) {
  DealRequest out;
  out.kind = DealKind::kFast;
  read_common(in, out);
  out.change_give_cents = 0;  // the quick amount has no order discount
  out.quick_name = in.text("name", TextRule{.max_chars = 50, .label = "名称"}).value_or("");
  // An empty or absent name falls back to the default label.
  if (out.quick_name.empty()) out.quick_name = "快捷收款";
  out.quick_price_cents =
      in.money("price", MoneyRule{.max_cents = kMaxUnitCents, .label = "收款金额"}).value_or(0);
  // A zero, absent or negative amount is refused.
  if (out.quick_price_cents <= 0) throw invalid("请输入正确的收款金额");
  out.quick_staffs = commission::read_staff_choices(in);
  return out;
}

DealRequest read_apply_card(const Fields& in) {
  DealRequest out;
  // read_common runs before kind is set; each mode below sets kind, and an unknown mode throws.
  read_common(in, out);
  out.change_give_cents = 0;  // a card sale or top-up has no order discount
  out.use_integral = false;
  out.quick_staffs = commission::read_staff_choices(in);
  // The mode is the string "1", "2" or "3", with "1", a card sale, when absent.
  const auto mode = in.text("type", TextRule{.max_chars = 2, .label = "办理方式"}).value_or("1");
  // Absent forms read as empty objects, so their fields come out absent and the checks below
  // decide.
  const auto amount_form = in.object("amount_form").value_or(Fields(nlohmann::json::object()));
  const auto times_form = in.object("times_form").value_or(Fields(nlohmann::json::object()));
  if (mode == "1") {
    out.kind = DealKind::kOpenCard;
    out.card_product_id = in.required_id("card_id", "会员卡");
    out.card_price_cents =
        in.money("pay_amount", MoneyRule{.max_cents = kMaxUnitCents, .label = "售价"});
  } else if (mode == "2") {
    out.kind = DealKind::kTopUp;
    out.credit_cents =
        amount_form.money("amount", MoneyRule{.max_cents = kMaxUnitCents, .label = "充值金额"})
            .value_or(0);
    out.received_cents =
        amount_form.money("price", MoneyRule{.max_cents = kMaxUnitCents, .label = "实收金额"})
            .value_or(0);
    // A top-up needs both the credited amount and the amount received, each positive; the two may
    // differ.
    if (out.credit_cents <= 0 || out.received_cents <= 0) {
      throw invalid("请输入充值金额和实收金额");
    }
  } else if (mode == "3") {
    out.kind = DealKind::kTopUpCounts;
    const auto items =
        times_form.objects("products", ListRule{.max_items = kMaxLines, .label = "充值项目"})
            .value_or(std::vector<Fields>{});
    if (items.empty()) throw invalid("请选择充值项目");
    for (const auto& item : items) {
      CountTopUp entry;
      entry.product_id = item.required_id("product_id", "充值项目");
      entry.number =
          item.integer("number", IntRule{.min = 1, .max = kMaxNumber, .label = "次数"}).value_or(1);
      // Each project may appear once; the scan over earlier entries is bounded by kMaxLines.
      for (const auto& earlier : out.top_up_items) {
        if (earlier.product_id == entry.product_id) throw invalid("充值项目重复");
      }
      out.top_up_items.push_back(entry);
    }
    out.received_cents =
        times_form.money("price", MoneyRule{.max_cents = kMaxUnitCents, .label = "实收金额"})
            .value_or(0);
    if (out.received_cents <= 0) throw invalid("请输入实收金额");
  } else {
    throw invalid("办理方式不正确");
  }
  return out;
}

DealRequest read_use_card(const Fields& in) {
  DealRequest out;
  out.kind = DealKind::kUseCard;
  read_common(in, out);
  out.member_card_id = in.required_id("card_id", "会员卡");
  const auto products = in.objects("products", ListRule{.max_items = kMaxLines, .label = "项目"})
                            .value_or(std::vector<Fields>{});
  if (products.empty()) throw invalid("请选择项目");
  for (const auto& product : products) {
    RequestLine line;
    line.product_id = product.required_id("id", "项目");
    line.number = product.integer("number", IntRule{.min = 1, .max = kMaxNumber, .label = "数量"})
                      .value_or(1);
    line.staffs = commission::read_staff_choices(product);
    out.lines.push_back(std::move(line));
  }
  return out;
}

DealRequest read_exchange(const Fields& in) {
  DealRequest out;
  out.kind = DealKind::kExchange;
  read_common(in, out);
  // An exchange is paid in points alone, so the order discount, points cash and payment are
  // cleared whatever was sent.
  out.change_give_cents = 0;
  out.use_integral = false;
  out.payment_id.reset();  // paid with points only
  out.submit = true;       // the dialog sends the exchange once, never to price it
  RequestLine line;
  line.product_id = in.required_id("product_id", "商品");
  // An exchange has exactly one line, for the product and number given at the top level.
  line.number =
      in.integer("number", IntRule{.min = 1, .max = kMaxNumber, .label = "兑换数量"}).value_or(1);
  out.lines.push_back(std::move(line));
  return out;
}

}  // namespace korva::server::deal
