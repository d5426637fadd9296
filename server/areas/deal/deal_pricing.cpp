/*
 * Prices a counter trade in fixed steps over integer cents: line prices, the member grade, the
 * order discount, one coupon, points as cash, the stored balance, and what the payment method
 * still takes, then the points earned. price_deal() answers nullopt for input outside the header's
 * bounds, as checked by valid(). Each step writes into the shared DealResult and its LineResult
 * per line. Later steps read amount_cents as earlier steps left it, so the order of steps decides
 * which reductions each base sees. spread() and the grade step hand totals to allocate(), and a
 * failed allocation makes the whole pricing answer nullopt.
 */
#include "areas/deal/deal_pricing.hpp"

#include <algorithm>
#include <span>

#include "core/money.hpp"

namespace korva::server::deal {
namespace {

// A 128-bit integer for products and sums of 64-bit figures that could exceed int64 before they
// are divided or compared, such as price × number or points × 200.
__extension__ using Wide = __int128;

bool valid(const PricingInput& input) {
  if (input.lines.size() > kMaxLines) return false;
  Wide total = 0;  // the order total stays within what the money module keeps
  for (const auto& line : input.lines) {
    // The larger of list and custom price counts, so the bound covers whichever price the line
    // ends up sold at.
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
  // kMaxCents bounds the sum of every line at its larger unit price, not each line alone.
  if (total > kMaxCents) return false;
  if (input.member) {
    if (input.member->balance_cents < 0 || input.member->balance_cents > kMaxCents) return false;
    if (input.member->points < 0 || input.member->points > kMaxPoints) return false;
  }
  const auto& rules = input.rules;
  for (const auto rate : {rules.apply_card, rules.consume, rules.deduct_card, rules.wemall}) {
    if (rate < 0 || rate > kMaxRate) return false;
  }
  if (input.coupons.size() > kMaxCoupons) return false;
  for (const auto& coupon : input.coupons) {
    // A discount coupon's value is the per mille paid, so it must lie in 0…1000; an amount
    // coupon's value is cents and is bounded like any total.
    if (coupon.percent ? (coupon.value < 0 || coupon.value > 1000)
                       : (coupon.value < 0 || coupon.value > kMaxCents)) {
      return false;
    }
    if (coupon.min_amount_cents < 0 || coupon.min_amount_cents > kMaxCents) return false;
    if (coupon.max_discount_cents < 0 || coupon.max_discount_cents > kMaxCents) return false;
  }
  // cash_rate is a divisor in points_worth and points_for; valid input needs it to be at least 1
  // even when points cash is off.
  return rules.cash_rate >= 1 && rules.cash_rate <= kMaxRate;
}

bool grade_applies(const GradeRules& grade, const LineInput& line) {
  // Only a discount strictly between 0 and 1000 per mille counts: 1000 would take nothing off and
  // 0 would make the whole line free.
  if (!grade.has_discount || grade.discount <= 0 || grade.discount >= 1000) return false;
  switch (line.kind) {
    case LineKind::kProduct:
    case LineKind::kService:
      // With item_limit the line's product must be among the grade's linked ids; without it every
      // product and service line qualifies.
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
    // The grade applies to what is left after the member price: list 10000 × 1 with member price
    // 8000 and discount 850 gives amount 8000, discounted 6800 and full[i] 1200.
    const auto amount = lines[i].original_cents - lines[i].member_deduct_cents;
    const auto discounted = apply_rate(Cents(amount), grade.discount)->value();
    full[i] = amount - discounted;
    full_total += full[i];
    discounted_total += discounted;
  }
  // With nothing to give, returning leaves every grade_discount_cents at 0.
  if (full_total == 0) return;
  std::vector<std::int64_t> given = full;
  const auto balance = input.member->balance_cents;
  // With balance_only, a balance that cannot pay the whole discounted total earns the grade only
  // on the part it covers; a balance of at least discounted_total keeps every full share.
  if (grade.balance_only && balance < discounted_total) {
    // What the balance buys at the grade price, less the balance: (B × (1000 − d) / d).
    const Wide share =
        (Wide{2} * balance * (1000 - grade.discount) + grade.discount) / (Wide{2} * grade.discount);
    // The partial grant is capped at full_total so it never exceeds the full one. It is then
    // divided over the lines with their full discounts as weights.
    const auto part = static_cast<std::int64_t>(std::min<Wide>(share, full_total));
    const auto shares = allocate(Cents(part), std::span<const std::int64_t>(full));
    if (!shares) return;  // not reached: valid() bounds the totals
    for (std::size_t i = 0; i < lines.size(); ++i) given[i] = (*shares)[i].value();
  }
  for (std::size_t i = 0; i < lines.size(); ++i) lines[i].grade_discount_cents = given[i];
}

// Spreads `total` over the lines by what each still owes (only the lines `in` takes, when
// given) and records each share.
bool spread(std::int64_t total, std::vector<LineResult>& lines, std::int64_t LineResult::*share,
            const std::vector<bool>* in = nullptr) {
  // A zero total leaves every share field at its prior value, 0 by default.
  if (total == 0) return true;
  std::vector<std::int64_t> weights;
  weights.reserve(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const bool takes = in == nullptr || (*in)[i];
    // A line's weight is what it still owes in money. A card-use line has card_deduct equal to its
    // amount, so it weighs 0 and takes no order discount or coupon share.
    weights.push_back(takes ? lines[i].amount_cents - lines[i].card_deduct_cents : 0);
  }
  const auto parts = allocate(Cents(total), std::span<const std::int64_t>(weights));
  if (!parts) return false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    lines[i].*share = (*parts)[i].value();
    // Shares come off amount_cents, so a later spread, such as the coupon's after the order
    // discount, weighs the lines by what remains.
    lines[i].amount_cents -= (*parts)[i].value();
  }
  return true;
}

// Only item consumption and the quick amount take coupons.
bool takes_coupons(DealKind kind) { return kind == DealKind::kNormal || kind == DealKind::kFast; }

// The lines a coupon applies to: items of its scope, the quick amount line only for coupons
// of every item.
std::vector<bool> coupon_lines(const PricingInput& input, const CouponOffer& coupon) {
  std::vector<bool> out(input.lines.size(), false);
  for (std::size_t i = 0; i < input.lines.size(); ++i) {
    const auto& line = input.lines[i];
    switch (line.kind) {
      case LineKind::kProduct:
      case LineKind::kService:
        out[i] = coupon.all_items || std::find(coupon.product_ids.begin(), coupon.product_ids.end(),
                                               line.product_id) != coupon.product_ids.end();
        break;
      case LineKind::kQuick:
        // A quick amount line is not matched by product ids; only a coupon for every item reaches
        // it.
        out[i] = coupon.all_items;
        break;
      default:
        break;
    }
  }
  return out;
}

struct CouponTry {
  CouponRefusal refusal = CouponRefusal::kNone;
  std::int64_t discount_cents = 0;
  std::vector<bool> lines{};
};

// Step 4 for one coupon: its base is what its lines still owe after the member price, the
// grade and the order discount; the threshold is measured on that base (equal is enough);
// a discount coupon takes base − round(base × rate), capped; never more than the base.
CouponTry try_coupon(const PricingInput& input, const std::vector<LineResult>& lines,
                     const CouponOffer& coupon) {
  CouponTry out;
  out.lines = coupon_lines(input, coupon);
  std::int64_t base = 0;
  bool any = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!out.lines[i]) continue;
    any = true;
    // The base leaves out what a card pays. Here amount_cents is already net of the member price,
    // the grade and the order discount share.
    base += lines[i].amount_cents - lines[i].card_deduct_cents;
  }
  if (!any || base <= 0) {
    out.refusal = CouponRefusal::kScope;
    return out;
  }
  // A base equal to min_amount_cents passes; a zero minimum passes any positive base.
  if (base < coupon.min_amount_cents) {
    out.refusal = CouponRefusal::kThreshold;
    return out;
  }
  std::int64_t discount = coupon.value;
  if (coupon.percent) {
    // Example: base 10000 at value 780 pays 7800, so the discount is 2200; with max_discount_cents
    // 2000 it becomes 2000.
    discount = base - apply_rate(Cents(base), coupon.value)->value();
    if (coupon.max_discount_cents > 0) discount = std::min(discount, coupon.max_discount_cents);
  }
  // The clamp means an amount coupon larger than its base takes only the base: value 5000 on base
  // 3000 gives 3000.
  out.discount_cents = std::clamp<std::int64_t>(discount, 0, base);
  return out;
}

// Step 4: every usable coupon, best first (the largest discount; then the one expiring
// first; then the older), and the one chosen applied.
bool apply_coupons(const PricingInput& input, DealResult& out) {
  // A coupon chosen on a kind without coupons is reported as unknown, and nothing more is done.
  if (input.coupon_id != 0 && !takes_coupons(input.kind)) {
    out.coupon_refusal = CouponRefusal::kUnknown;
  }
  if (!takes_coupons(input.kind)) return true;
  struct Usable {
    const CouponOffer* offer;
    std::int64_t discount;
  };
  std::vector<Usable> usable;
  std::optional<CouponTry> chosen;
  // found starts true when no coupon is chosen, so kUnknown is set only for a chosen id missing
  // from the offers.
  bool found = input.coupon_id == 0;
  for (const auto& coupon : input.coupons) {
    auto attempt = try_coupon(input, out.lines, coupon);
    // Every offer is tried, even after the chosen one, because all usable ones are listed. The
    // chosen one's refusal, kNone on success, is what the result reports.
    if (coupon.id == input.coupon_id && input.coupon_id != 0) {
      found = true;
      out.coupon_refusal = attempt.refusal;
      if (attempt.refusal == CouponRefusal::kNone) chosen = attempt;
    }
    if (attempt.refusal == CouponRefusal::kNone)
      usable.push_back({&coupon, attempt.discount_cents});
  }
  if (!found) out.coupon_refusal = CouponRefusal::kUnknown;
  // Larger discount first, then earlier expire_at, then lower id; stable_sort keeps offer order
  // among exact ties.
  std::stable_sort(usable.begin(), usable.end(), [](const Usable& a, const Usable& b) {
    if (a.discount != b.discount) return a.discount > b.discount;
    if (a.offer->expire_at != b.offer->expire_at) return a.offer->expire_at < b.offer->expire_at;
    return a.offer->id < b.offer->id;
  });
  for (const auto& u : usable) out.coupons.push_back({u.offer->id, u.discount});
  if (!chosen) return true;
  out.coupon_id = input.coupon_id;
  out.coupon_discount_cents = chosen->discount_cents;
  // The chosen discount goes only to the lines in the coupon's scope, weighted by what they still
  // owe.
  return spread(out.coupon_discount_cents, out.lines, &LineResult::coupon_cents, &chosen->lines);
}

bool points_pay(DealKind kind) {
  return kind == DealKind::kNormal || kind == DealKind::kFast || kind == DealKind::kUseCard;
}
// The balance may pay on exactly the kinds where points may pay.
bool balance_pays(DealKind kind) { return points_pay(kind); }

}  // namespace

std::int64_t points_worth(std::int64_t points, std::int64_t cash_rate) {
  if (points <= 0 || cash_rate <= 0) return 0;
  // Halves round up through (200P + rate) / (2·rate). For example, 150 points at rate 100 give
  // 30100 / 200 = 150 cents, and 1 point at rate 200 gives 400 / 400 = 1 cent.
  return static_cast<std::int64_t>((Wide{200} * points + cash_rate) / (Wide{2} * cash_rate));
}

std::int64_t points_for(std::int64_t due_cents, std::int64_t held, std::int64_t cash_rate) {
  if (due_cents <= 0 || held <= 0 || cash_rate <= 0) return 0;
  // worth(P) <= due  ⇔  200P + rate < 2·rate·(due + 1)  ⇔  P <= ceil(rate·(2due + 1) / 200) − 1
  const Wide bound = (Wide{cash_rate} * (Wide{2} * due_cents + 1) + 199) / 200 - 1;
  // Example: due 1 cent at rate 300 gives bound (900 + 199) / 200 − 1 = 4, and 4 points are worth
  // 1 cent.
  const auto most = static_cast<std::int64_t>(std::min<Wide>(bound, held));
  const auto worth = points_worth(most, cash_rate);
  // No points are spent if even the most allowed round to 0 cents.
  if (worth == 0) return 0;
  // The fewest points of that worth: 200P + rate >= 2·rate·worth.
  const Wide need = Wide{cash_rate} * (Wide{2} * worth - 1);
  // Continuing the example, worth 1 gives need 300 and fewest 2, since 2 points round to 1 cent
  // and 1 point rounds to 0; the min keeps the answer within held.
  const auto fewest = static_cast<std::int64_t>((need + 199) / 200);
  return std::min(fewest, most);
}

std::int64_t points_earned(std::int64_t paid_cents, std::int64_t rate) {
  if (paid_cents <= 0 || rate <= 0) return 0;
  // Rates are yuan per point, so the divisor is rate × 100 cents: 12345 cents at rate 2 earn 12345
  // / 200 = 61 points.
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
    // A custom price replaces list as the base, and the member price is then ignored.
    const auto base = in.custom_price_cents.value_or(in.list_price_cents);
    line.unit_price_cents = base;
    // The member price counts only for a member, only on products and services, and only when it
    // is positive and below list.
    if (!in.custom_price_cents && input.member && in.member_price_cents > 0 &&
        in.member_price_cents < in.list_price_cents &&
        (in.kind == LineKind::kProduct || in.kind == LineKind::kService)) {
      line.unit_price_cents = in.member_price_cents;
    }
    line.original_cents = base * in.number;
    // Example: list 10000, member 8000, number 2 gives original 20000 and member_deduct 4000. With
    // a custom price of 9000, base and unit price are both 9000 and member_deduct is 0.
    line.member_deduct_cents = (base - line.unit_price_cents) * in.number;
  }

  // Step 2: the grade.
  apply_grade(input, out.lines);
  for (std::size_t i = 0; i < out.lines.size(); ++i) {
    auto& line = out.lines[i];
    line.amount_cents = line.original_cents - line.member_deduct_cents - line.grade_discount_cents;
    // A card-use line is paid whole by the held card. It stays in amount_cents but is taken out of
    // total_price below.
    if (input.lines[i].kind == LineKind::kCardUse) line.card_deduct_cents = line.amount_cents;
    out.total_original_cents += line.original_cents;
    out.total_deduct_cents += line.member_deduct_cents;
    out.grade_discount_cents += line.grade_discount_cents;
    out.card_deduct_cents += line.card_deduct_cents;
    if (input.lines[i].kind == LineKind::kExchange) {
      // The points cost is points_each × number, apart from any money figure of the line.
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
  if (!apply_coupons(input, out)) return std::nullopt;
  // coupon_discount_cents stays 0 when no coupon was applied.
  due -= out.coupon_discount_cents;

  // Step 5: points as cash.
  if (input.member && input.rules.cash_enable && points_pay(input.kind)) {
    // integral_cash_enabled reports only that the member holds points; the maximum is what fits
    // the current due.
    out.integral_cash_enabled = input.member->points > 0;
    out.max_deduct_integral = points_for(due, input.member->points, input.rules.cash_rate);
    out.max_deduct_cents = points_worth(out.max_deduct_integral, input.rules.cash_rate);
    // Points are all or nothing: asking to use them spends the maximum computed just above.
    if (input.use_integral) {
      out.use_integral = out.max_deduct_integral;
      out.integral_deduct_cents = out.max_deduct_cents;
      due -= out.integral_deduct_cents;
    }
  }

  // Step 6: the stored balance.
  if (input.member && balance_pays(input.kind)) {
    // The balance covers at most what is still due after points; the rest falls to the payment
    // method.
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
        // Item sales and card uses earn at consume on the money paid and at deduct_card on the
        // balance used; the parts covered by points and coupons earn nothing.
        out.points_earned = points_earned(out.pay_cents, rules.consume) +
                            points_earned(out.balance_deduct_cents, rules.deduct_card);
        break;
      case DealKind::kOpenCard:
      case DealKind::kTopUp:
      case DealKind::kTopUpCounts:
        // Card sales and top-ups earn only at apply_card on what is paid, and an exchange earns
        // none.
        out.points_earned = points_earned(out.pay_cents, rules.apply_card);
        break;
      case DealKind::kExchange:
        break;
    }
  }
  return out;
}

}  // namespace korva::server::deal
