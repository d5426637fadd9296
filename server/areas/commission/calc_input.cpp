/*
 * Parses the staff dialog's proposal requests into CalcRequest and OpenCardRequest. The staff list
 * parser is shared: by the "fast-stored" request at its top level, by each "consume" product line,
 * and by the open-card request. Breaking a rule throws, either from the Fields rules or through
 * `invalid`.
 */
#include "areas/commission/calc_input.hpp"

#include <set>

#include "core/api_error.hpp"

namespace korva::server::commission {
namespace {

// Upper bounds on a line's number, on staff per list and on product lines per request.
constexpr std::int64_t kMaxNumber = 99'999;
constexpr std::size_t kMaxStaff = 100;
constexpr std::size_t kMaxLines = 200;

}  // namespace

std::vector<StaffChoice> read_staff_choices(const Fields& in) {
  std::vector<StaffChoice> out;
  std::set<std::int64_t> seen;
  const auto entries = in.objects("staffs", ListRule{.max_items = kMaxStaff, .label = "员工"})
                           .value_or(std::vector<Fields>{});
  for (const auto& entry : entries) {
    StaffChoice choice;
    choice.id = entry.required_id("id", "员工");
    // Duplicates are rejected within one list only; the same staff member may appear on several
    // lines.
    if (!seen.insert(choice.id).second) throw invalid("同一员工不能重复选择");
    choice.is_appoint = entry.flag("is_appoint").value_or(false);
    // A hand-typed entry with an empty commission gets 0 rather than nullopt, so it still counts
    // as manual.
    if (entry.flag("is_manual").value_or(false)) {
      choice.manual_cents =
          entry.money("commission", MoneyRule{.max_cents = 999'999'900, .label = "提成"})
              .value_or(0);
    }
    out.push_back(choice);
  }
  return out;
}

CalcRequest read_calc(const Fields& in) {
  CalcRequest out;
  const auto type = in.required_text("type", TextRule{.max_chars = 20, .label = "计算类型"});
  // "fast-stored" returns early, ignoring products and `member_id`; a missing amount is 0.
  if (type == "fast-stored") {
    out.stored_value = true;
    out.amount_cents = in.money("amount", MoneyRule{.label = "金额"}).value_or(0);
    out.staffs = read_staff_choices(in);
    return out;
  }
  if (type != "consume") throw invalid("未知的计算类型：" + type);
  // A missing `member_id` is 0, a walk-in.
  out.member_id = in.integer("member_id", IntRule{.min = 0, .label = "会员"}).value_or(0);
  const auto products = in.objects("products", ListRule{.max_items = kMaxLines, .label = "商品"})
                            .value_or(std::vector<Fields>{});
  if (products.empty()) throw invalid("商品不能为空");
  for (const auto& product : products) {
    ConsumeLine line;
    line.product_id = product.required_id("id", "商品");
    line.real_price_cents = product.money("real_price", MoneyRule{.label = "实际单价"});
    // When both prices are absent the line keeps nullopt, and calc then falls back to the item's
    // own price.
    if (!line.real_price_cents)
      line.real_price_cents = product.money("price", MoneyRule{.label = "单价"});
    line.number = product.integer("number", IntRule{.min = 1, .max = kMaxNumber, .label = "数量"})
                      .value_or(1);
    line.staffs = read_staff_choices(product);
    out.lines.push_back(std::move(line));
  }
  return out;
}

OpenCardRequest read_open_card(const Fields& in) {
  OpenCardRequest out;
  const auto card = in.object("card");
  if (!card) throw invalid("会员卡不能为空");
  out.card_id = card->required_id("id", "会员卡");
  out.price_cents = card->money("price", MoneyRule{.label = "价格"}).value_or(0);
  // The staff list is read from the request's top level, not from the card object.
  out.staffs = read_staff_choices(in);
  return out;
}

}  // namespace korva::server::commission
