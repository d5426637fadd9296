#include "areas/deal/deal_pricing.hpp"

#include <algorithm>
#include <span>

#include "core/money.hpp"

namespace korva::server::deal {
namespace {

__extension__ using Wide = __int128;

bool valid(const PricingInput& input) {
  if (input.lines.size() > kMaxLines) return false;
  Wide total = 0;  // the order total stays within what the money module keeps
  for (const auto& line : input.lines) {
    total +=
        Wide{std::max(line.list_price_cents, line.custom_price_cents.value_or(0))} * line.number;
    if (line.number < 1 || line.number > kMaxNumber) return false;
    if (line.list_price_cents < 0 || line.list_price_cents > kMaxUnitCents) return false;
    if (line.member_price_cents < 0 || line.member_price_cents > kMaxUnitCents) return false;
    if (line.points_each < 0 || line.points_each > kMaxPointsEach) return false;
    if (line.custom_price_cents &&
        (*line.custom_price_cents < 0 || *line.custom_price_cents > kMaxUnitCents)) {
      return false;
    }
  }
  if (total > kMaxCents) return false;
  if (input.member) {
    if (input.member->balance_cents < 0 || input.member->balance_cents > kMaxCents) return false;
    if (input.member->points < 0 || input.member->points > kMaxPoints) return false;
  }
  const auto& rules = input.rules;
  for (const auto rate : {rules.apply_card, rules.consume, rules.deduct_card, rules.wemall}) {
    if (rate < 0 || rate > kMaxRate) return false;
  }
  return rules.cash_rate >= 1 && rules.cash_rate <= kMaxRate;
}

bool grade_applies(const GradeRules& grade, const LineInput& line) {
  if (!grade.has_discount || grade.discount <= 0 || grade.discount >= 1000) return false;
  switch (line.kind) {
    case LineKind::kProduct:
    case LineKind::kService:
      return !grade.item_limit || std::find(grade.product_ids.begin(), grade.product_ids.end(),
                                            line.product_id) != grade.product_ids.end();
    case LineKind::kQuick:
      return grade.fast_consume_discount;
    default:
      return false;  // card sales, top-ups, card uses and exchanges
  }
}

// Step 2: the grade discount per line.
void apply_grade(const PricingInput& input, std::vector<LineResult>& lines) {
  if (!input.member || !input.member->grade) return;
  const auto& grade = *input.member->grade;
  std::vector<std::int64_t> full(lines.size(), 0);
  std::int64_t full_total = 0;
  std::int64_t discounted_total = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!grade_applies(grade, input.lines[i])) continue;
    const auto amount = lines[i].original_cents - lines[i].member_deduct_cents;
    const auto discounted = apply_rate(Cents(amount), grade.discount)->value();
    full[i] = amount - discounted;
    full_total += full[i];
    discounted_total += discounted;
  }
  if (full_total == 0) return;
  std::vector<std::int64_t> given = full;
  const auto balance = input.member->balance_cents;
  if (grade.balance_only && balance < discounted_total) {
    // What the balance buys at the grade price, less the balance: (B × (1000 − d) / d).
    const Wide share =
        (Wide{2} * balance * (1000 - grade.discount) + grade.discount) / (Wide{2} * grade.discount);
    const auto part = static_cast<std::int64_t>(std::min<Wide>(share, full_total));
    const auto shares = allocate(Cents(part), std::span<const std::int64_t>(full));
    if (!shares) return;  // not reached: valid() bounds the totals
    for (std::size_t i = 0; i < lines.size(); ++i) given[i] = (*shares)[i].value();
  }
  for (std::size_t i = 0; i < lines.size(); ++i) lines[i].grade_discount_cents = given[i];
}

// Spreads `total` over the lines by what each still owes and records each share.
bool spread(std::int64_t total, std::vector<LineResult>& lines, std::int64_t LineResult::*share) {
  if (total == 0) return true;
  std::vector<std::int64_t> weights;
  weights.reserve(lines.size());
  for (const auto& line : lines) weights.push_back(line.amount_cents - line.card_deduct_cents);
  const auto parts = allocate(Cents(total), std::span<const std::int64_t>(weights));
  if (!parts) return false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    lines[i].*share = (*parts)[i].value();
    lines[i].amount_cents -= (*parts)[i].value();
  }
  return true;
}

// Step 4: the coupon chosen for the trade. Coupons plug in here; until they exist a trade
// carries none.
std::int64_t apply_coupon(const PricingInput& /*input*/, std::int64_t /*due_cents*/) { return 0; }

bool points_pay(DealKind kind) {
  return kind == DealKind::kNormal || kind == DealKind::kFast || kind == DealKind::kUseCard;
}
bool balance_pays(DealKind kind) { return points_pay(kind); }

}  // namespace

std::int64_t points_worth(std::int64_t points, std::int64_t cash_rate) {
  if (points <= 0 || cash_rate <= 0) return 0;
  return static_cast<std::int64_t>((Wide{200} * points + cash_rate) / (Wide{2} * cash_rate));
}

std::int64_t points_for(std::int64_t due_cents, std::int64_t held, std::int64_t cash_rate) {
  if (due_cents <= 0 || held <= 0 || cash_rate <= 0) return 0;
  // worth(P) <= due  ⇔  200P + rate < 2·rate·(due + 1)  ⇔  P <= ceil(rate·(2due + 1) / 200) − 1
  const Wide bound = (Wide{cash_rate} * (Wide{2} * due_cents + 1) + 199) / 200 - 1;
  const auto most = static_cast<std::int64_t>(std::min<Wide>(bound, held));
  const auto worth = points_worth(most, cash_rate);
  if (worth == 0) return 0;
  // The fewest points of that worth: 200P + rate >= 2·rate·worth.
  const Wide need = Wide{cash_rate} * (Wide{2} * worth - 1);
  const auto fewest = static_cast<std::int64_t>((need + 199) / 200);
  return std::min(fewest, most);
}

std::int64_t points_earned(std::int64_t paid_cents, std::int64_t rate) {
  if (paid_cents <= 0 || rate <= 0) return 0;
  return static_cast<std::int64_t>(Wide{paid_cents} / (Wide{rate} * 100));
}

std::optional<DealResult> price_deal(const PricingInput& input) {
  if (!valid(input)) return std::nullopt;
  DealResult out;
  out.lines.resize(input.lines.size());

  // Step 1: line amounts at custom, member or list price.
  for (std::size_t i = 0; i < input.lines.size(); ++i) {
    const auto& in = input.lines[i];
    auto& line = out.lines[i];
    const auto base = in.custom_price_cents.value_or(in.list_price_cents);
    line.unit_price_cents = base;
    if (!in.custom_price_cents && input.member && in.member_price_cents > 0 &&
        in.member_price_cents < in.list_price_cents &&
        (in.kind == LineKind::kProduct || in.kind == LineKind::kService)) {
      line.unit_price_cents = in.member_price_cents;
    }
    line.original_cents = base * in.number;
    line.member_deduct_cents = (base - line.unit_price_cents) * in.number;
  }

  // Step 2: the grade.
  apply_grade(input, out.lines);
  for (std::size_t i = 0; i < out.lines.size(); ++i) {
    auto& line = out.lines[i];
    line.amount_cents = line.original_cents - line.member_deduct_cents - line.grade_discount_cents;
    if (input.lines[i].kind == LineKind::kCardUse) line.card_deduct_cents = line.amount_cents;
    out.total_original_cents += line.original_cents;
    out.total_deduct_cents += line.member_deduct_cents;
    out.grade_discount_cents += line.grade_discount_cents;
    out.card_deduct_cents += line.card_deduct_cents;
    if (input.lines[i].kind == LineKind::kExchange) {
      out.exchange_points += input.lines[i].points_each * input.lines[i].number;
    }
  }
  out.total_price_cents = out.total_original_cents - out.total_deduct_cents -
                          out.grade_discount_cents - out.card_deduct_cents;

  // Step 3: the order discount, clamped.
  out.change_give_cents =
      std::clamp<std::int64_t>(input.change_give_cents, 0, out.total_price_cents);
  if (!spread(out.change_give_cents, out.lines, &LineResult::change_give_cents))
    return std::nullopt;
  std::int64_t due = out.total_price_cents - out.change_give_cents;

  // Step 4: the coupon.
  out.coupon_discount_cents = std::clamp<std::int64_t>(apply_coupon(input, due), 0, due);
  if (!spread(out.coupon_discount_cents, out.lines, &LineResult::coupon_cents)) return std::nullopt;
  due -= out.coupon_discount_cents;

  // Step 5: points as cash.
  if (input.member && input.rules.cash_enable && points_pay(input.kind)) {
    out.integral_cash_enabled = input.member->points > 0;
    out.max_deduct_integral = points_for(due, input.member->points, input.rules.cash_rate);
    out.max_deduct_cents = points_worth(out.max_deduct_integral, input.rules.cash_rate);
    if (input.use_integral) {
      out.use_integral = out.max_deduct_integral;
      out.integral_deduct_cents = out.max_deduct_cents;
      due -= out.integral_deduct_cents;
    }
  }

  // Step 6: the stored balance.
  if (input.member && balance_pays(input.kind)) {
    out.balance_deduct_cents = std::min(input.member->balance_cents, due);
    due -= out.balance_deduct_cents;
  }

  // Step 7: what the payment method takes.
  out.pay_cents = due;

  if (input.member && input.rules.is_enable) {
    const auto& rules = input.rules;
    switch (input.kind) {
      case DealKind::kNormal:
      case DealKind::kFast:
      case DealKind::kUseCard:
        out.points_earned = points_earned(out.pay_cents, rules.consume) +
                            points_earned(out.balance_deduct_cents, rules.deduct_card);
        break;
      case DealKind::kOpenCard:
      case DealKind::kTopUp:
      case DealKind::kTopUpCounts:
        out.points_earned = points_earned(out.pay_cents, rules.apply_card);
        break;
      case DealKind::kExchange:
        break;
    }
  }
  return out;
}

}  // namespace korva::server::deal
