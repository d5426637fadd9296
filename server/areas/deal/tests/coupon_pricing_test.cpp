// The coupon step of the pricing: which coupons a trade can use and what each takes (the
// threshold measured on what the coupon's lines still owe after the member price, the grade
// and the order discount; scope; caps; rounding of discount coupons), the order they are
// offered in, the one chosen applied exactly (0: none) or refused with its reason, and the
// discount spread over the coupon's own lines only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "areas/deal/deal_pricing.hpp"

namespace korva::server::deal {
namespace {

// Builds a product line of `number` units at `price` cents each. Every call here leaves number at
// 1, so the price is the whole line before any reduction.
LineInput product(std::int64_t id, std::int64_t price, std::int64_t number = 1) {
  return {
      .kind = LineKind::kProduct, .product_id = id, .number = number, .list_price_cents = price};
}
// A quick-consume line carries a bare amount with product_id 1. In the "quick amount" rows with
// DealKind::kFast, a coupon scoped to item 1 is still refused for scope, so a quick line never
// counts as that item.
LineInput quick(std::int64_t price) {
  return {.kind = LineKind::kQuick, .product_id = 1, .list_price_cents = price};
}

// An amount coupon takes `off` cents once the coupon's lines owe at least `min` cents. `expire`
// only decides ties in the offer order, where the earlier one comes first.
CouponOffer amount(std::int64_t id, std::int64_t off, std::int64_t min = 0,
                   std::int64_t expire = 100) {
  return {.id = id, .value = off, .min_amount_cents = min, .expire_at = expire};
}
// A discount coupon in per mille of what is still paid. For example, 850 on 1235 cents pays
// 1049.75, which halves up to 1050, so 185 comes off. A cap of 0 means uncapped: percent(7, 850)
// takes 185 with cap 0, and percent(7, 800) takes 2000 of 10000.
CouponOffer percent(std::int64_t id, std::int64_t per_mille, std::int64_t min = 0,
                    std::int64_t cap = 0, std::int64_t expire = 100) {
  return {.id = id,
          .percent = true,
          .value = per_mille,
          .min_amount_cents = min,
          .max_discount_cents = cap,
          .expire_at = expire};
}
// Narrows an offer to the listed product ids. Its threshold and discount then count only lines of
// those items. A trade with none of those items refuses it with kScope.
CouponOffer only(CouponOffer offer, std::vector<std::int64_t> items) {
  offer.all_items = false;
  offer.product_ids = std::move(items);
  return offer;
}

// One row of the table: the trade, the expected coupon discount and amount to pay, the refusal,
// and the coupons expected on offer as (id, discount) pairs in order.
struct Case {
  std::string name;
  PricingInput input;
  std::int64_t discount = 0;  // coupon_discount applied
  std::int64_t pay = 0;
  CouponRefusal refusal = CouponRefusal::kNone;
  std::vector<CouponChoice> offered{};  // best first
};

// The member is a default MemberState, so in every table row pay equals list price minus
// `change_give` minus the coupon. `change_give` is the order discount that is taken before
// thresholds are measured, as the one-cent row shows (10000 - 1 = 9999 < 10000).
PricingInput trade(std::vector<LineInput> lines, std::vector<CouponOffer> coupons,
                   std::int64_t chosen, std::int64_t change_give = 0,
                   DealKind kind = DealKind::kNormal) {
  return {.kind = kind,
          .member = MemberState{},
          .lines = std::move(lines),
          .change_give_cents = change_give,
          .coupons = std::move(coupons),
          .coupon_id = chosen};
}

// Each row is checked against its own expectations. It is then checked against two rules that
// every row must keep: the reductions sum back to the original total, and the per-line coupon
// shares sum to the discount.
TEST(CouponPricing, TableOfCoupons) {
  const std::vector<Case> cases = {
      {"no coupon chosen: nothing off, the usable one still offered",
       trade({product(1, 10000)}, {amount(7, 2000)}, 0),
       0,
       10000,
       CouponRefusal::kNone,
       {{7, 2000}}},
      {"0 stays none even with a better coupon on offer",
       trade({product(1, 10000)}, {amount(7, 2000), amount(8, 5000)}, 0),
       0,
       10000,
       CouponRefusal::kNone,
       {{8, 5000}, {7, 2000}}},
      {"the chosen coupon, not the best, is the one applied",
       trade({product(1, 10000)}, {amount(7, 2000), amount(8, 5000)}, 7),
       2000,
       8000,
       CouponRefusal::kNone,
       {{8, 5000}, {7, 2000}}},
      {"threshold equal to the amount due is met",
       trade({product(1, 10000)}, {amount(7, 1000, 10000)}, 7),
       1000,
       9000,
       CouponRefusal::kNone,
       {{7, 1000}}},
      {"one cent under the threshold: refused and not offered",
       trade({product(1, 9999)}, {amount(7, 1000, 10000)}, 7),
       0,
       9999,
       CouponRefusal::kThreshold,
       {}},
      {"the threshold is measured after the order discount",
       trade({product(1, 10000)}, {amount(7, 1000, 10000)}, 7, 1),
       0,
       9999,
       CouponRefusal::kThreshold,
       {}},
      {"an amount coupon of 100 % of the trade (and more) takes what is due, never more",
       trade({product(1, 1500)}, {amount(7, 2000)}, 7),
       1500,
       0,
       CouponRefusal::kNone,
       {{7, 1500}}},
      {"a discount coupon: 8.5 折 on 12.35 pays 10.50 (10.4975 halves up), 1.85 off",
       trade({product(1, 1235)}, {percent(7, 850)}, 7),
       185,
       1050,
       CouponRefusal::kNone,
       {{7, 185}}},
      {"a discount coupon on 0.05 at 8.5 折: 0.0425 pays 0.04, 0.01 off",
       trade({product(1, 5)}, {percent(7, 850)}, 7),
       1,
       4,
       CouponRefusal::kNone,
       {{7, 1}}},
      {"a discount coupon capped",
       trade({product(1, 100000)}, {percent(7, 500, 0, 2000)}, 7),
       2000,
       98000,
       CouponRefusal::kNone,
       {{7, 2000}}},
      {"a cap above the discount changes nothing",
       trade({product(1, 1000)}, {percent(7, 500, 0, 2000)}, 7),
       500,
       500,
       CouponRefusal::kNone,
       {{7, 500}}},
      {"scope: only the chosen item's line counts, for the threshold and the discount",
       trade({product(1, 3000), product(2, 8000)}, {only(percent(7, 500, 5000), {2})}, 7),
       4000,
       7000,
       CouponRefusal::kNone,
       {{7, 4000}}},
      {"scope: the chosen items' lines below the threshold though the trade is above",
       trade({product(1, 9000), product(2, 2000)}, {only(amount(7, 500, 5000), {2})}, 7),
       0,
       11000,
       CouponRefusal::kThreshold,
       {}},
      {"scope without a matching line: refused, not offered",
       trade({product(1, 9000)}, {only(amount(7, 500), {2, 3})}, 7),
       0,
       9000,
       CouponRefusal::kScope,
       {}},
      {"an amount coupon of chosen items never takes more than their lines",
       trade({product(1, 9000), product(2, 300)}, {only(amount(7, 500), {2})}, 7),
       300,
       9000,
       CouponRefusal::kNone,
       {{7, 300}}},
      {"quick amount: a coupon of every item applies",
       trade({quick(5000)}, {amount(7, 1000)}, 7, 0, DealKind::kFast),
       1000,
       4000,
       CouponRefusal::kNone,
       {{7, 1000}}},
      {"quick amount: a coupon of chosen items does not",
       trade({quick(5000)}, {only(amount(7, 1000), {1})}, 7, 0, DealKind::kFast),
       0,
       5000,
       CouponRefusal::kScope,
       {}},
      {"best first: larger discount, then the one expiring first, then the older",
       trade({product(1, 10000)},
             {amount(5, 1000, 0, 300), amount(6, 1000, 0, 200), percent(7, 800),
              amount(4, 1000, 0, 200)},
             0),
       0,
       10000,
       CouponRefusal::kNone,
       {{7, 2000}, {4, 1000}, {6, 1000}, {5, 1000}}},
      {"a coupon that is not on offer (used, expired, another member's) is refused",
       trade({product(1, 10000)}, {amount(7, 1000)}, 99),
       0,
       10000,
       CouponRefusal::kUnknown,
       {{7, 1000}}},
      {"a trade that is all discounted already offers nothing",
       trade({product(1, 1000)}, {amount(7, 100)}, 7, 1000),
       0,
       0,
       CouponRefusal::kScope,
       {}},
      {"a card sale takes no coupon",
       trade({product(1, 1000)}, {amount(7, 100)}, 7, 0, DealKind::kOpenCard),
       0,
       1000,
       CouponRefusal::kUnknown,
       {}},
  };
  for (const auto& c : cases) {
    // All rows share one loop, so the trace tags each failure with the row's name.
    SCOPED_TRACE(c.name);
    const auto r = price_deal(c.input);
    // ASSERT returns from the whole test, so a row that prices to no result ends the table there.
    // Out-of-bounds offers are tested on their own below.
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->coupon_refusal, c.refusal);
    EXPECT_EQ(r->coupon_discount_cents, c.discount);
    // The applied id echoes the chosen one only when nothing was refused. A refused choice,
    // including kUnknown for id 99, comes back as 0.
    EXPECT_EQ(r->coupon_id, c.refusal == CouponRefusal::kNone ? c.input.coupon_id : 0);
    EXPECT_EQ(r->pay_cents, c.pay);
    // Size is asserted before indexing, so a shorter list is never read past its end.
    ASSERT_EQ(r->coupons.size(), c.offered.size());
    for (std::size_t i = 0; i < c.offered.size(); ++i) {
      EXPECT_EQ(r->coupons[i].id, c.offered[i].id) << i;
      EXPECT_EQ(r->coupons[i].discount_cents, c.offered[i].discount_cents) << i;
    }
    // The reductions add up and the lines carry the coupon.
    EXPECT_GE(r->pay_cents, 0);
    // Grade, total, balance and points deductions are zero in these rows, as their pay figures
    // show. They are still listed so the same identity holds once a member is attached.
    EXPECT_EQ(r->pay_cents + r->coupon_discount_cents + r->change_give_cents +
                  r->grade_discount_cents + r->total_deduct_cents + r->balance_deduct_cents +
                  r->integral_deduct_cents,
              r->total_original_cents);
    // The shares must add to the discount exactly, so rounding in the spread leaves no cent over
    // or short.
    std::int64_t shares = 0;
    for (const auto& line : r->lines) {
      shares += line.coupon_cents;
      EXPECT_GE(line.amount_cents, 0);
    }
    EXPECT_EQ(shares, r->coupon_discount_cents);
  }
}

TEST(CouponPricing, SpreadsOverTheCouponsOwnLinesOnly) {
  const auto r = price_deal(trade({product(1, 3000), product(2, 1000), product(3, 2000)},
                                  {only(amount(7, 301), {2, 3})}, 7));
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->lines[0].coupon_cents, 0);
  EXPECT_EQ(r->lines[1].coupon_cents + r->lines[2].coupon_cents, 301);
  EXPECT_EQ(r->lines[1].coupon_cents, 100);  // 100.33 → 100, 200.67 → 201 (largest remainder)
  EXPECT_EQ(r->lines[2].coupon_cents, 201);
  EXPECT_EQ(r->lines[0].amount_cents, 3000);
}

// A 3000 coupon on 10000 leaves 7000. The balance of 100000 cents is charged only that 7000, not
// the list price, and nothing is left to pay.
TEST(CouponPricing, PointsAndBalancePayWhatTheCouponLeaves) {
  auto input = trade({product(1, 10000)}, {amount(7, 3000)}, 7);
  input.member = MemberState{.balance_cents = 100000, .points = 0};
  const auto r = price_deal(input);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->coupon_discount_cents, 3000);
  EXPECT_EQ(r->balance_deduct_cents, 7000);
  EXPECT_EQ(r->pay_cents, 0);
}

// Malformed offers make the whole pricing fail with no result rather than a refusal, even when no
// coupon is chosen. The cases are a negative amount, a per mille above 1000, a negative threshold
// and a negative cap.
TEST(CouponPricing, RefusesCouponsOutOfBounds) {
  EXPECT_FALSE(price_deal(trade({product(1, 100)}, {amount(7, -1)}, 0)).has_value());
  EXPECT_FALSE(price_deal(trade({product(1, 100)}, {percent(7, 1001)}, 0)).has_value());
  EXPECT_FALSE(price_deal(trade({product(1, 100)}, {amount(7, 1, -1)}, 0)).has_value());
  EXPECT_FALSE(price_deal(trade({product(1, 100)}, {percent(7, 500, 0, -1)}, 0)).has_value());
}

}  // namespace
}  // namespace korva::server::deal
