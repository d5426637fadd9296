// The one computation of performance and commission: each way a rule pays, cost deduction,
// the requested-staff reward, hand-typed commissions, the split between several staff
// members and the single half-up rounding per staff member.
#include "areas/commission/commission_calc.hpp"

#include <gtest/gtest.h>

#include <numeric>

namespace korva::server::commission {
namespace {

// rate_bp is in basis points: 1000 is 10 % and 10000 is 100 %.
Rule percent(std::int64_t rate_bp, bool deduct_cost = false) {
  return Rule{.type = kPercent, .rate_bp = rate_bp, .deduct_cost = deduct_cost};
}

// fixed_cents is paid per use, as the cases show: 500 × 3 uses = 1500.
Rule fixed(std::int64_t cents) { return Rule{.type = kFixed, .fixed_cents = cents}; }

// Adds the requested-staff reward: kPercent takes a value in basis points, kFixed takes cents per
// use.
Rule with_reward(Rule rule, int type, std::int64_t value) {
  rule.appoint_type = type;
  rule.appoint_value = value;
  return rule;
}

// commission is the total including the reward; appoint_commission is the reward part alone;
// manual is a hand-typed commission, and appoint_enabled switches the reward feature.
struct OneStaffCase {
  const char* name;
  std::int64_t amount;
  std::int64_t cost;
  std::int64_t quantity;
  std::optional<Rule> rule;
  bool is_appoint;
  std::optional<std::int64_t> manual;
  bool appoint_enabled;
  std::int64_t commission;
  std::int64_t appoint_commission;
};

TEST(CommissionCalc, OneStaffMember) {
  // For example, "reward per use" gives 10 % of 3000 = 300 plus 250 × 2 uses = 500, for 800;
  // "reward on the base after cost" works on 10000 − 6000 = 4000, giving 400 + 400 = 800 with 400
  // of it reward; a typed 1000 still gets its 250 reward.
  const OneStaffCase cases[] = {
      {"10 % of 100.00", 10000, 0, 1, percent(1000), false, {}, true, 1000, 0},
      {"12.5 % of 99.99 rounds 12.49875 up", 9999, 0, 1, percent(1250), false, {}, true, 1250, 0},
      {"5.00 per use, 3 uses", 4500, 0, 3, fixed(500), false, {}, true, 1500, 0},
      {"cost deducted first", 10000, 4000, 1, percent(1000, true), false, {}, true, 600, 0},
      {"cost above the amount gives 0", 1000, 4000, 1, percent(1000, true), false, {}, true, 0, 0},
      {"cost ignored without deduction", 10000, 4000, 1, percent(1000), false, {}, true, 1000, 0},
      {"fixed amounts ignore the cost",
       1000,
       4000,
       2,
       Rule{.type = kFixed, .fixed_cents = 300, .deduct_cost = true},
       false,
       {},
       true,
       600,
       0},
      {"percentage reward on top",
       10000,
       0,
       1,
       with_reward(percent(1000), kPercent, 500),
       true,
       {},
       true,
       1500,
       500},
      {"reward per use",
       3000,
       0,
       2,
       with_reward(percent(1000), kFixed, 250),
       true,
       {},
       true,
       800,
       500},
      {"reward on the base after cost",
       10000,
       6000,
       1,
       with_reward(percent(1000, true), kPercent, 1000),
       true,
       {},
       true,
       800,
       400},
      {"no reward unless requested",
       10000,
       0,
       1,
       with_reward(percent(1000), kPercent, 500),
       false,
       {},
       true,
       1000,
       0},
      {"no reward while the feature is off",
       10000,
       0,
       1,
       with_reward(percent(1000), kPercent, 500),
       true,
       {},
       false,
       1000,
       0},
      {"typed 10 plus a reward of 2.50 is 12.50", 10000, 0, 1,
       with_reward(percent(1000), kFixed, 250), true, 1000, true, 1250, 250},
      {"typed amount replaces the rule", 10000, 0, 1, percent(1000), false, 333, true, 333, 0},
      {"typed 0 stays 0", 10000, 0, 1, percent(1000), false, 0, true, 0, 0},
      {"no rule earns nothing", 10000, 0, 1, std::nullopt, true, {}, true, 0, 0},
      {"no rule keeps what was typed", 10000, 0, 1, std::nullopt, true, 700, true, 700, 0},
      {"half a cent rounds up", 5, 0, 1, percent(1000), false, {}, true, 1, 0},
      {"0.4 cent rounds down", 4, 0, 1, percent(1000), false, {}, true, 0, 0},
      // 12.5 % of 4 cents is half a cent, twice: rounded once together they make one cent,
      // not two.
      {"one rounding for rule part and reward",
       4,
       0,
       1,
       with_reward(percent(1250), kPercent, 1250),
       true,
       {},
       true,
       1,
       1},
      {"100 % of the amount", 12345, 0, 1, percent(10000), false, {}, true, 12345, 0},
      {"large fixed amounts do not overflow",
       0,
       0,
       99999,
       fixed(100'000'000),
       false,
       {},
       true,
       9'999'900'000'000,
       0},
      {"large percentages do not overflow",
       1'000'000'000'000'000,
       0,
       1,
       percent(10000),
       false,
       {},
       true,
       1'000'000'000'000'000,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One staff member: id 7, job 3, with the case's rule, the requested flag and the typed
    // amount; a sole member's performance is the whole line amount.
    const Line line{c.amount, c.cost, c.quantity, {{7, 3, c.rule, c.is_appoint, c.manual}}};
    const auto results = line_commissions(line, c.appoint_enabled);
    ASSERT_EQ(results.size(), 1u);
    const auto& r = results[0];
    EXPECT_EQ(r.staff_id, 7);
    EXPECT_EQ(r.job_id, 3);
    EXPECT_EQ(r.performance_cents, c.amount);
    EXPECT_EQ(r.commission_cents, c.commission);
    EXPECT_EQ(r.appoint_commission_cents, c.appoint_commission);
    // The line is marked as requested only when it was requested and the feature is on.
    EXPECT_EQ(r.is_appoint, c.is_appoint && c.appoint_enabled);
    EXPECT_EQ(r.is_manual, c.manual.has_value());
  }
}

TEST(CommissionCalc, SeveralStaffShareThePerformance) {
  // 100.01 over two: 50.01 and 50.00; 10 % each rounds on its own share.
  const Line line{10001, 0, 1, {{1, 1, percent(1000)}, {2, 1, percent(1000)}}};
  const auto results = line_commissions(line, true);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].performance_cents, 5001);
  EXPECT_EQ(results[1].performance_cents, 5000);
  EXPECT_EQ(results[0].commission_cents, 500);
  EXPECT_EQ(results[1].commission_cents, 500);

  // Per-use amounts are each staff member's own, not shared.
  const Line per_use{3000, 0, 2, {{1, 1, fixed(100)}, {2, 2, fixed(150)}, {3, {}, {}}}};
  const auto paid = line_commissions(per_use, true);
  ASSERT_EQ(paid.size(), 3u);
  EXPECT_EQ(paid[0].commission_cents, 200);
  EXPECT_EQ(paid[1].commission_cents, 300);
  EXPECT_EQ(paid[2].commission_cents, 0);
  EXPECT_EQ(paid[2].job_id, std::nullopt);

  // The cost is split like the performance: 10.00 - 3.34 and 10.00 - 3.33.
  const Line costly{2000, 667, 1, {{1, 1, percent(10000, true)}, {2, 1, percent(10000, true)}}};
  const auto bases = line_commissions(costly, true);
  EXPECT_EQ(bases[0].commission_cents, 666);
  EXPECT_EQ(bases[1].commission_cents, 667);

  // A line without staff yields no results.
  EXPECT_TRUE(line_commissions(Line{10000, 0, 1, {}}, true).empty());
}

// For 1 to 7 staff members, the shares always add up to the line amount and differ by at most one
// cent.
TEST(CommissionCalc, PerformanceAlwaysAddsUpToTheLine) {
  for (const std::int64_t amount : {0LL, 1LL, 2LL, 99LL, 100LL, 10001LL, 999'999'999LL}) {
    for (std::size_t staff = 1; staff <= 7; ++staff) {
      Line line{amount, 0, 1, {}};
      for (std::size_t i = 0; i < staff; ++i)
        line.staff.push_back({static_cast<std::int64_t>(i + 1), {}, percent(500)});
      const auto results = line_commissions(line, true);
      std::int64_t sum = 0;
      std::int64_t largest = 0;
      // Starts at the amount, since no share can exceed it.
      std::int64_t smallest = amount;
      for (const auto& r : results) {
        sum += r.performance_cents;
        largest = std::max(largest, r.performance_cents);
        smallest = std::min(smallest, r.performance_cents);
      }
      EXPECT_EQ(sum, amount) << amount << " over " << staff;
      EXPECT_LE(largest - smallest, 1) << amount << " over " << staff;
    }
  }
}

TEST(CommissionCalc, SplitsEvenlyWithTheFirstSharesLarger) {
  // The remainder goes to the first shares, and negative amounts mirror positive ones (−100 → −34,
  // −33, −33); zero parts gives an empty vector.
  EXPECT_EQ(split_evenly(100, 3), (std::vector<std::int64_t>{34, 33, 33}));
  EXPECT_EQ(split_evenly(1, 3), (std::vector<std::int64_t>{1, 0, 0}));
  EXPECT_EQ(split_evenly(-100, 3), (std::vector<std::int64_t>{-34, -33, -33}));
  EXPECT_EQ(split_evenly(7, 7), (std::vector<std::int64_t>(7, 1)));
  EXPECT_EQ(split_evenly(0, 2), (std::vector<std::int64_t>{0, 0}));
  EXPECT_TRUE(split_evenly(100, 0).empty());
}

}  // namespace
}  // namespace korva::server::commission
