// The pricing of a trade: each reduction alone and combined, the rounding of every step, the
// grade rules, points as cash and their caps, the stored balance, and points earned. Every
// case also checks the invariants: the reductions and payments add up to the order total and
// no figure is negative.
#include "areas/deal/deal_pricing.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/money.hpp"

namespace korva::server::deal {
namespace {

// Builds a product line at its list price in cents, one unit unless a number is given; with no
// typed or member price set, the list price is what the pricing starts from.
LineInput product(std::int64_t id, std::int64_t price, std::int64_t number = 1) {
  return {
      .kind = LineKind::kProduct, .product_id = id, .number = number, .list_price_cents = price};
}
// Same as product() but of kind kService; the grade cases use it where only a grade discount is
// under test.
LineInput service(std::int64_t id, std::int64_t price, std::int64_t number = 1) {
  return {
      .kind = LineKind::kService, .product_id = id, .number = number, .list_price_cents = price};
}
// Takes the line by value and sets a typed price. The table shows a typed price replaces the list
// price whether lower (3999 under 5000), higher (6000) or 0, and that it also switches off any
// member price on the line.
LineInput custom(LineInput line, std::int64_t price) {
  line.custom_price_cents = price;
  return line;
}
// Sets a member price on a copy of the line. Per the table it applies only when a member is
// present and only when below list; the gap lands in total_deduct_cents, e.g. 2 × (5000 − 4500) =
// 1000.
LineInput member_priced(LineInput line, std::int64_t price) {
  line.member_price_cents = price;
  return line;
}
// A quick-amount line for fast trades, with product_id fixed at 1 and the default number. The
// item_limit case lists product 5, not 1, yet the discount still applies, so quick lines bypass
// the item list.
LineInput quick(std::int64_t price) {
  return {.kind = LineKind::kQuick, .product_id = 1, .list_price_cents = price};
}

GradeRules grade(std::int64_t discount) { return {.has_discount = true, .discount = discount}; }

// A member with a balance in cents, a points count and an optional grade; member(0) is a member
// with nothing stored, which still unlocks member prices.
MemberState member(std::int64_t balance, std::int64_t points = 0,
                   std::optional<GradeRules> rules = std::nullopt) {
  return {.balance_cents = balance, .points = points, .grade = std::move(rules)};
}

// Points-as-cash rules where the rate is points per yuan: cash(100) makes a point worth one cent
// (500 points pay 5.00), cash(1) a whole yuan.
PointsRules cash(std::int64_t rate) { return {.cash_enable = true, .cash_rate = rate}; }

// Expected figures in the order the table rows list them. member_deduct is checked against
// total_deduct_cents, grade against grade_discount_cents and balance against balance_deduct_cents.
struct Expect {
  std::int64_t total_original = 0;
  std::int64_t member_deduct = 0;
  std::int64_t grade = 0;
  std::int64_t total_price = 0;
  std::int64_t change_give = 0;
  std::int64_t use_integral = 0;
  std::int64_t integral_deduct = 0;
  std::int64_t balance = 0;
  std::int64_t pay = 0;
};

struct Case {
  std::string name;
  PricingInput input;
  Expect expect;
};

// Checks rules every priced trade must keep. All reductions and payments, card and coupon
// included, add up to total_original_cents. Each listed figure is non-negative. The member never
// spends more balance or points than held. The per-line figures sum to the order's figures.
void check_invariants(const PricingInput& input, const DealResult& r) {
  const std::int64_t parts = r.pay_cents + r.balance_deduct_cents + r.integral_deduct_cents +
                             r.card_deduct_cents + r.coupon_discount_cents + r.change_give_cents +
                             r.grade_discount_cents + r.total_deduct_cents;
  EXPECT_EQ(parts, r.total_original_cents);
  for (const auto v :
       {r.pay_cents, r.balance_deduct_cents, r.integral_deduct_cents, r.card_deduct_cents,
        r.change_give_cents, r.grade_discount_cents, r.total_deduct_cents, r.total_price_cents,
        r.max_deduct_cents, r.max_deduct_integral, r.use_integral, r.points_earned}) {
    EXPECT_GE(v, 0);
  }
  // Only needs stating on its own because the sum above could balance with a negative part
  // elsewhere; the non-negative checks and this bound together keep pay within the order.
  EXPECT_LE(r.pay_cents, r.total_original_cents);
  // Walk-ins have no balance or points to bound, so these limits apply only when a member is
  // given.
  if (input.member) {
    EXPECT_LE(r.balance_deduct_cents, input.member->balance_cents);
    EXPECT_LE(r.use_integral, input.member->points);
  }
  // The lines carry the order's figures.
  std::int64_t original = 0, grade_sum = 0, give = 0, amount = 0;
  // Sums the per-line figures so the order-level results can be compared with how they were spread
  // over the lines.
  for (const auto& line : r.lines) {
    original += line.original_cents;
    grade_sum += line.grade_discount_cents;
    give += line.change_give_cents;
    amount += line.amount_cents;
    EXPECT_GE(line.amount_cents, 0);
  }
  EXPECT_EQ(original, r.total_original_cents);
  EXPECT_EQ(grade_sum, r.grade_discount_cents);
  EXPECT_EQ(give, r.change_give_cents);
  // A line's amount is what it carries after grade and order discount, before points and balance.
  // In the order-discount case, 4000 total price minus 1000 given leaves 3000 across the two
  // lines.
  EXPECT_EQ(amount, r.total_price_cents + r.card_deduct_cents - r.change_give_cents -
                        r.coupon_discount_cents);
}

// Each row runs price_deal once and compares nine figures. Worked example: the 40.00-balance row.
// At 8 折, 4000 of balance covers 5000 of list, so 1000 is taken off that share. The other 5000
// stays at list: total 9000, paid 4000 from balance and 5000 due.
TEST(DealPricing, TableOfTrades) {
  const std::vector<Case> cases = {
      {"walk-in, one line at list price",
       {.lines = {product(1, 1234)}},
       {1234, 0, 0, 1234, 0, 0, 0, 0, 1234}},
      {"999 × 0.01", {.lines = {product(1, 1, 999)}}, {999, 0, 0, 999, 0, 0, 0, 0, 999}},
      {"a typed price below list is the line's price",
       {.lines = {custom(product(1, 5000), 3999)}},
       {3999, 0, 0, 3999, 0, 0, 0, 0, 3999}},
      {"a typed price above list is taken too",
       {.lines = {custom(product(1, 5000), 6000)}},
       {6000, 0, 0, 6000, 0, 0, 0, 0, 6000}},
      {"a typed price of 0", {.lines = {custom(product(1, 5000), 0)}}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"member price for a member",
       {.member = member(0), .lines = {member_priced(product(1, 5000, 2), 4500)}},
       {10000, 1000, 0, 9000, 0, 0, 0, 0, 9000}},
      {"no member price for a walk-in",
       {.lines = {member_priced(product(1, 5000, 2), 4500)}},
       {10000, 0, 0, 10000, 0, 0, 0, 0, 10000}},
      {"no member price on a typed price",
       {.member = member(0), .lines = {custom(member_priced(product(1, 5000), 4500), 4800)}},
       {4800, 0, 0, 4800, 0, 0, 0, 0, 4800}},
      {"a member price above list is ignored",
       {.member = member(0), .lines = {member_priced(product(1, 5000), 5500)}},
       {5000, 0, 0, 5000, 0, 0, 0, 0, 5000}},
      {"grade 8.5 折 on 12.35 rounds 10.4975 up to 10.50",
       {.member = member(0, 0, grade(850)), .lines = {service(1, 1235)}},
       {1235, 0, 185, 1050, 0, 0, 0, 0, 1050}},
      {"grade 8.5 折 on 0.05: 0.0425 rounds to 0.04",
       {.member = member(0, 0, grade(850)), .lines = {service(1, 5)}},
       {5, 0, 1, 4, 0, 0, 0, 0, 4}},
      {"grade rounds once per line: three 0.01 lines at 8.5 折 keep 0.01 each",
       {.member = member(0, 0, grade(850)), .lines = {service(1, 1), service(2, 1), service(3, 1)}},
       {3, 0, 0, 3, 0, 0, 0, 0, 3}},
      {"grade after the member price",
       {.member = member(0, 0, grade(900)), .lines = {member_priced(product(1, 10000), 8000)}},
       {10000, 2000, 800, 7200, 0, 0, 0, 0, 7200}},
      {"grade on a typed price",
       {.member = member(0, 0, grade(500)), .lines = {custom(product(1, 10000), 3333)}},
       {3333, 0, 1666, 1667, 0, 0, 0, 0, 1667}},
      {"grade without has_discount gives nothing",
       {.member = member(0, 0, GradeRules{.has_discount = false, .discount = 500}),
        .lines = {service(1, 1000)}},
       {1000, 0, 0, 1000, 0, 0, 0, 0, 1000}},
      {"item_limit: only linked items",
       {.member = member(
            0, 0,
            GradeRules{
                .has_discount = true, .discount = 800, .item_limit = true, .product_ids = {2}}),
        .lines = {service(1, 1000), service(2, 1000)}},
       {2000, 0, 200, 1800, 0, 0, 0, 0, 1800}},
      {"item_limit with no linked item in the trade",
       {.member = member(
            0, 0,
            GradeRules{
                .has_discount = true, .discount = 800, .item_limit = true, .product_ids = {9}}),
        .lines = {service(1, 1000)}},
       {1000, 0, 0, 1000, 0, 0, 0, 0, 1000}},
      {"quick amount with fast_consume_discount",
       {.kind = DealKind::kFast,
        .member = member(
            0, 0, GradeRules{.has_discount = true, .discount = 900, .fast_consume_discount = true}),
        .lines = {quick(1001)}},
       {1001, 0, 100, 901, 0, 0, 0, 0, 901}},
      {"quick amount without fast_consume_discount",
       {.kind = DealKind::kFast, .member = member(0, 0, grade(900)), .lines = {quick(1001)}},
       {1001, 0, 0, 1001, 0, 0, 0, 0, 1001}},
      {"quick amount ignores item_limit",
       {.kind = DealKind::kFast,
        .member = member(0, 0,
                         GradeRules{.has_discount = true,
                                    .discount = 900,
                                    .fast_consume_discount = true,
                                    .item_limit = true,
                                    .product_ids = {5}}),
        .lines = {quick(1000)}},
       {1000, 0, 100, 900, 0, 0, 0, 0, 900}},
      {"balance_only with no balance: no grade discount",
       {.member =
            member(0, 0, GradeRules{.has_discount = true, .discount = 800, .balance_only = true}),
        .lines = {service(1, 10000)}},
       {10000, 0, 0, 10000, 0, 0, 0, 0, 10000}},
      {"balance_only, the balance covers the discounted amount: full discount",
       {.member = member(9000, 0,
                         GradeRules{.has_discount = true, .discount = 800, .balance_only = true}),
        .lines = {service(1, 10000)}},
       {10000, 0, 2000, 8000, 0, 0, 0, 8000, 0}},
      {"balance_only, 40.00 of balance buys 50.00 at 8 折: 10.00 off, 50.00 at list",
       {.member = member(4000, 0,
                         GradeRules{.has_discount = true, .discount = 800, .balance_only = true}),
        .lines = {service(1, 10000)}},
       {10000, 0, 1000, 9000, 0, 0, 0, 4000, 5000}},
      {"balance_only partial share rounds once, half up (0.01 at 3 折 → 0.0233 → 0.02)",
       {.member =
            member(1, 0, GradeRules{.has_discount = true, .discount = 300, .balance_only = true}),
        .lines = {service(1, 10000)}},
       {10000, 0, 2, 9998, 0, 0, 0, 1, 9997}},
      {"order discount",
       {.lines = {product(1, 1000), product(2, 3000)}, .change_give_cents = 1000},
       {4000, 0, 0, 4000, 1000, 0, 0, 0, 3000}},
      {"order discount clamped to total_price",
       {.lines = {product(1, 1000)}, .change_give_cents = 5000},
       {1000, 0, 0, 1000, 1000, 0, 0, 0, 0}},
      {"negative order discount is 0",
       {.lines = {product(1, 1000)}, .change_give_cents = -5},
       {1000, 0, 0, 1000, 0, 0, 0, 0, 1000}},
      {"order discount after the grade, bounded by the discounted total",
       {.member = member(0, 0, grade(500)), .lines = {service(1, 1000)}, .change_give_cents = 900},
       {1000, 0, 500, 500, 500, 0, 0, 0, 0}},
      {"points off: nothing offered",
       {.member = member(0, 10000), .lines = {product(1, 1000)}, .use_integral = true},
       {1000, 0, 0, 1000, 0, 0, 0, 0, 1000}},
      {"points: 100 a yuan, 500 points pay 5.00",
       {.rules = cash(100),
        .member = member(0, 500),
        .lines = {product(1, 1000)},
        .use_integral = true},
       {1000, 0, 0, 1000, 0, 500, 500, 0, 500}},
      {"points capped by what is due",
       {.rules = cash(100),
        .member = member(0, 5000),
        .lines = {product(1, 1234)},
        .use_integral = true},
       {1234, 0, 0, 1234, 0, 1234, 1234, 0, 0}},
      {"points: 1 a yuan leaves the part below one point due",
       {.rules = cash(1),
        .member = member(0, 50),
        .lines = {product(1, 1234)},
        .use_integral = true},
       {1234, 0, 0, 1234, 0, 12, 1200, 0, 34}},
      {"points after the order discount",
       {.rules = cash(100),
        .member = member(0, 5000),
        .lines = {product(1, 1000)},
        .change_give_cents = 400,
        .use_integral = true},
       {1000, 0, 0, 1000, 400, 600, 600, 0, 0}},
      {"points not taken on a top-up",
       {.kind = DealKind::kTopUp,
        .rules = cash(100),
        .member = member(0, 5000),
        .lines = {{.kind = LineKind::kTopUp, .product_id = 2, .list_price_cents = 1000}},
        .use_integral = true},
       {1000, 0, 0, 1000, 0, 0, 0, 0, 1000}},
      {"balance smaller than due",
       {.member = member(300), .lines = {product(1, 1000)}},
       {1000, 0, 0, 1000, 0, 0, 0, 300, 700}},
      {"balance larger than due",
       {.member = member(5000), .lines = {product(1, 1000)}},
       {1000, 0, 0, 1000, 0, 0, 0, 1000, 0}},
      {"balance is not used for a top-up",
       {.kind = DealKind::kTopUp,
        .member = member(5000),
        .lines = {{.kind = LineKind::kTopUp, .product_id = 2, .list_price_cents = 1000}}},
       {1000, 0, 0, 1000, 0, 0, 0, 0, 1000}},
      {"balance is not used for a card sale, nor is the grade",
       {.kind = DealKind::kOpenCard,
        .member = member(5000, 0, grade(500)),
        .lines = {{.kind = LineKind::kCard, .product_id = 7, .list_price_cents = 1000}}},
       {1000, 0, 0, 1000, 0, 0, 0, 0, 1000}},
      {"everything: member price, grade, order discount, points, balance",
       {.rules = cash(100),
        .member = member(1000, 250, grade(900)),
        .lines = {member_priced(product(1, 2000, 2), 1800), service(2, 1001)},
        .change_give_cents = 99,
        .use_integral = true},
       // 4000 + 1001 = 5001; member 400 → 4601; grade: 3600→3240 (360), 1001→901 (100) = 460;
       // total 4141; −0.99 = 4042; points 250 = 2.50 → 3792; balance 10.00 → 2792.
       {5001, 400, 460, 4141, 99, 250, 250, 1000, 2792}},
  };
  // SCOPED_TRACE tags every failure with the case name. The ASSERT below returns from the whole
  // test, so a refused input stops the remaining rows as well.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = price_deal(c.input);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->total_original_cents, c.expect.total_original);
    EXPECT_EQ(r->total_deduct_cents, c.expect.member_deduct);
    EXPECT_EQ(r->grade_discount_cents, c.expect.grade);
    EXPECT_EQ(r->total_price_cents, c.expect.total_price);
    EXPECT_EQ(r->change_give_cents, c.expect.change_give);
    EXPECT_EQ(r->use_integral, c.expect.use_integral);
    EXPECT_EQ(r->integral_deduct_cents, c.expect.integral_deduct);
    EXPECT_EQ(r->balance_deduct_cents, c.expect.balance);
    EXPECT_EQ(r->pay_cents, c.expect.pay);
    check_invariants(c.input, *r);
  }
}

// An order discount is split over lines in proportion to their prices and settles to the exact
// cent. One cent over three 1-cent lines all goes to the first line. In the weighted case, 1001
// over 1000:3000 is 250.25 and 750.75; the first line gets 250 and the second the remaining 751,
// leaving it 2249.
TEST(DealPricing, OrderDiscountSpreadsOverLinesToTheCent) {
  PricingInput input{.lines = {product(1, 1), product(2, 1), product(3, 1)},
                     .change_give_cents = 1};
  const auto r = price_deal(input);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->lines[0].change_give_cents, 1);
  EXPECT_EQ(r->lines[1].change_give_cents, 0);
  EXPECT_EQ(r->lines[2].change_give_cents, 0);
  EXPECT_EQ(r->lines[0].amount_cents, 0);
  check_invariants(input, *r);

  PricingInput weighted{.lines = {product(1, 1000), product(2, 3000)}, .change_give_cents = 1001};
  const auto w = price_deal(weighted);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->lines[0].change_give_cents + w->lines[1].change_give_cents, 1001);
  EXPECT_EQ(w->lines[0].change_give_cents, 250);
  EXPECT_EQ(w->lines[1].amount_cents, 3000 - 751);
}

// With cash points enabled, a member holding 700 points sees them offered (max 700 points worth
// 700 cents) even though use_integral is unset, and nothing is spent. A walk-in gets no offer even
// when asking to use points.
TEST(DealPricing, PointsOfferedWithoutBeingUsed) {
  const PricingInput input{
      .rules = cash(100), .member = member(0, 700), .lines = {product(1, 1000)}};
  const auto r = price_deal(input);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->integral_cash_enabled);
  EXPECT_EQ(r->max_deduct_integral, 700);
  EXPECT_EQ(r->max_deduct_cents, 700);
  EXPECT_EQ(r->use_integral, 0);
  EXPECT_EQ(r->pay_cents, 1000);

  const PricingInput walk_in{.rules = cash(100), .lines = {product(1, 1000)}, .use_integral = true};
  const auto w = price_deal(walk_in);
  ASSERT_TRUE(w);
  EXPECT_FALSE(w->integral_cash_enabled);
  EXPECT_EQ(w->use_integral, 0);
}

// points_for picks the points to spend and points_worth gives their value in cents, rounded. At
// rate 300 points per yuan, 2 points are worth 0.67 cents, shown as 1. For a due of 2, 5 points
// (1.67 → 2) suffice, not 6. Worth never exceeds the due, and one point fewer must be worth less.
TEST(DealPricing, PointsWorthAndNeeded) {
  struct Row {
    std::int64_t due, held, rate, points, worth;
  };
  const Row rows[] = {
      {1000, 100000, 100, 1000, 1000},  // one point a cent
      {1000, 300, 100, 300, 300},       // held points cap
      {1, 100, 300, 2, 1},              // 2 points = 0.67 cents, rounds to 1
      {2, 100, 300, 5, 2},              // 5 points = 1.67 → 2
      {150, 10, 1, 1, 100},             // 1 yuan a point: the 0.50 left stays due
      {50, 10, 1, 0, 0},                // less than one point due
      {0, 10, 100, 0, 0},
      {1000, 0, 100, 0, 0},
      {999, 100000, 50, 499, 998},  // 2 cents a point: the odd cent stays due
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(::testing::Message()
                 << row.due << " due, " << row.held << " held, rate " << row.rate);
    const auto points = points_for(row.due, row.held, row.rate);
    EXPECT_LE(points_worth(points, row.rate), row.due);
    EXPECT_EQ(points, row.points);
    EXPECT_EQ(points_worth(points, row.rate), row.worth);
    // Never more points than needed for that worth.
    if (points > 0) {
      EXPECT_LT(points_worth(points - 1, row.rate), points_worth(points, row.rate));
    }
  }
}

// Points earned come from cash paid at the consume rate and from balance paid at deduct_card. In
// the balance row, 10.00 paid at one yuan a point earns 10. The 9.00 from balance at 3 yuan a
// point earns 3. Total: 13. Top-ups use apply_card, so 19.99 at 2 yuan a point floors to 9.
TEST(DealPricing, PointsEarned) {
  struct Row {
    const char* name;
    PricingInput input;
    std::int64_t earned;
  };
  // The three rule sets are copies of one, each differing in one field, so a row's result changes
  // only through that field.
  PointsRules on{.is_enable = true, .apply_card = 2, .consume = 1, .deduct_card = 3};
  PointsRules off = on;
  off.is_enable = false;
  PointsRules consume_zero = on;
  consume_zero.consume = 0;
  const Row rows[] = {
      {"12.34 paid at 1 yuan a point",
       {.rules = on, .member = member(0), .lines = {product(1, 1234)}},
       12},
      {"0.99 paid earns nothing", {.rules = on, .member = member(0), .lines = {product(1, 99)}}, 0},
      {"balance part at its own rate: 10.00 paid, 9.00 from balance at 3 yuan",
       {.rules = on, .member = member(900), .lines = {product(1, 1900)}},
       13},
      {"switched off", {.rules = off, .member = member(0), .lines = {product(1, 5000)}}, 0},
      {"rate 0 earns nothing for its kind",
       {.rules = consume_zero, .member = member(900), .lines = {product(1, 1900)}},
       3},
      {"walk-ins earn nothing", {.rules = on, .lines = {product(1, 5000)}}, 0},
      {"a top-up at the card rate",
       {.kind = DealKind::kTopUp,
        .rules = on,
        .member = member(0),
        .lines = {{.kind = LineKind::kTopUp, .product_id = 2, .list_price_cents = 1999}}},
       9},
      {"points spent are not earned on",
       {.rules =
            PointsRules{.is_enable = true, .consume = 1, .cash_enable = true, .cash_rate = 100},
        .member = member(0, 500),
        .lines = {product(1, 1000)},
        .use_integral = true},
       5},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto r = price_deal(row.input);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->points_earned, row.earned);
  }
}

// On a card-use trade the card pays: 2 × 1667 = 3334 goes to card_deduct_cents. The 500 order
// discount is dropped to 0 and nothing is taken from the 5000 balance. The line's amount is the
// card deduction, which keeps the amount invariant at 0 + 3334 − 0 − 0.
TEST(DealPricing, CardUseIsPaidByTheCard) {
  const PricingInput input{.kind = DealKind::kUseCard,
                           .member = member(5000),
                           .lines = {{.kind = LineKind::kCardUse,
                                      .product_id = 3,
                                      .number = 2,
                                      .list_price_cents = 1667}},
                           .change_give_cents = 500};
  const auto r = price_deal(input);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->card_deduct_cents, 3334);
  EXPECT_EQ(r->total_price_cents, 0);
  EXPECT_EQ(r->change_give_cents, 0);
  EXPECT_EQ(r->balance_deduct_cents, 0);
  EXPECT_EQ(r->pay_cents, 0);
  EXPECT_EQ(r->lines[0].amount_cents, 3334);
  check_invariants(input, *r);
}

// Each bad input makes price_deal return no value rather than throw: a zero or excessive number, a
// negative or excessive unit price, a negative typed price, a negative balance, a cash rate of 0,
// too many lines, or a total past the money limit.
TEST(DealPricing, RefusesInputsOutOfBounds) {
  const std::vector<PricingInput> bad = {
      {.lines = {product(1, 100, 0)}},
      {.lines = {product(1, 100, kMaxNumber + 1)}},
      {.lines = {product(1, -1)}},
      {.lines = {product(1, kMaxUnitCents + 1)}},
      {.lines = {custom(product(1, 100), -1)}},
      {.member = member(-1), .lines = {product(1, 100)}},
      {.rules = cash(0), .lines = {product(1, 100)}},
      {.lines = std::vector<LineInput>(kMaxLines + 1, product(1, 1))},
      // An order total beyond what the money module keeps.
      {.lines = std::vector<LineInput>(kMaxLines, product(1, kMaxUnitCents, kMaxNumber))},
  };
  for (std::size_t i = 0; i < bad.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(price_deal(bad[i]).has_value());
  }
  // A trade near the largest total still prices without overflow.
  PricingInput big{.member = member(kMaxCents, kMaxPoints, grade(990)),
                   .lines = std::vector<LineInput>(9, product(1, kMaxUnitCents, kMaxNumber)),
                   .change_give_cents = kMaxCents,
                   .use_integral = true};
  big.rules = cash(1);
  // Rate 1 makes each point worth a whole yuan, so with kMaxPoints held and every figure near its
  // cap this trade exercises the largest products the pricing multiplies.
  const auto r = price_deal(big);
  ASSERT_TRUE(r);
  check_invariants(big, *r);
}

}  // namespace
}  // namespace korva::server::deal
