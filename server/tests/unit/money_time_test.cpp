// Money as exact cents and times in the store's zone.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

#include "core/average_cost.hpp"
#include "core/local_time.hpp"
#include "core/money.hpp"

namespace korva::server {
namespace {

TEST(Money, ParsesDecimalYuan) {
  const struct {
    const char* text;
    std::optional<std::int64_t> cents;
  } cases[] = {
      {"0", 0},        {"12", 1200},    {"12.5", 1250},
      {"12.50", 1250}, {"12.05", 1205}, {"-0.05", -5},
      {"+3", 300},     {".5", 50},      {"1.", 100},
      {"1.230", 123},  {"1.234", {}},   {"1e3", {}},
      {"", {}},        {"-", {}},       {".", {}},
      {"1 2", {}},     {"12.5元", {}},  {"99999999999999999999", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_yuan(c.text), c.cents) << c.text;
}

TEST(Money, WritesYuan) {
  EXPECT_EQ(yuan(1250).dump(), "12.5");
  EXPECT_EQ(yuan(1999).dump(), "19.99");
  EXPECT_EQ(yuan(1200).dump(), "12");
  EXPECT_EQ(yuan(-5).dump(), "-0.05");
  EXPECT_EQ(yuan_text(1250), "12.50");
  EXPECT_EQ(yuan_text(-5), "-0.05");
  EXPECT_EQ(yuan_text(0), "0.00");
  // Every cent amount survives the trip to the wire and back.
  for (std::int64_t cents = -1000; cents <= 100000; cents += 7) {
    ASSERT_EQ(parse_yuan(yuan(cents).dump()), cents) << cents;
  }
}

TEST(Money, AppliesPerMilleRatesWithHalvesUp) {
  const struct {
    std::int64_t cents;
    std::int64_t per_mille;
    std::optional<std::int64_t> result;
  } cases[] = {
      {1235, 850, 1050},  // 10.4975 -> 10.50
      {5, 500, 3},        // 0.025 -> 0.03: a half cent goes up
      {3, 500, 2},        // 0.015 -> 0.02
      {1, 499, 0},        // 0.00499 -> 0.00
      {1, 500, 1},        // 0.005 -> 0.01
      {9999, 1000, 9999},
      {10000, 0, 0},
      {0, 850, 0},
      {100, 1500, 150},  // a surcharge
      {-100, 850, {}},   // negative amount refused
      {100, -1, {}},     // negative rate refused
      {kMaxCents, 1000, kMaxCents},
      {kMaxCents, 1001, {}},  // beyond the largest amount
      {kMaxCents, std::numeric_limits<std::int64_t>::max(), {}},
  };
  for (const auto& c : cases) {
    const auto result = apply_rate(Cents(c.cents), c.per_mille);
    EXPECT_EQ(result ? std::optional(result->value()) : std::nullopt, c.result)
        << c.cents << " at " << c.per_mille;
  }
}

std::optional<std::vector<std::int64_t>> shares(std::int64_t total,
                                                std::vector<std::int64_t> weights) {
  const auto result = allocate(Cents(total), weights);
  if (!result) return std::nullopt;
  std::vector<std::int64_t> out;
  for (const auto share : *result) out.push_back(share.value());
  return out;
}

TEST(Money, AllocatesByLargestRemainder) {
  using V = std::vector<std::int64_t>;
  const struct {
    const char* name;
    std::int64_t total;
    V weights;
    std::optional<V> result;
  } cases[] = {
      {"0.01 over three equal lines: the first line gets it", 1, {100, 100, 100}, V{1, 0, 0}},
      {"0.02 over three equal lines", 2, {100, 100, 100}, V{1, 1, 0}},
      {"largest remainder wins over order", 1, {100, 200, 100}, V{0, 1, 0}},
      {"10.00 over 1/3 and 2/3", 1000, {1, 2}, V{333, 667}},
      {"a discount over line amounts", 1000, {3333, 3333, 3334}, V{333, 333, 334}},
      {"100.00 with zero-weight lines: they get nothing",
       10000,
       {0, 500, 0, 1500},
       V{0, 2500, 0, 7500}},
      {"100.00 over lines of zero weight only", 10000, {0, 0, 0}, std::nullopt},
      {"100.00 over no lines", 10000, {}, std::nullopt},
      {"nothing over zero weights", 0, {0, 0}, V{0, 0}},
      {"nothing over lines", 0, {5, 7}, V{0, 0}},
      {"negative total", -1, {1, 1}, std::nullopt},
      {"negative weight", 100, {1, -1}, std::nullopt},
      {"weights beyond the largest amount", 100, {kMaxCents, 1}, std::nullopt},
      {"the largest total over large weights", kMaxCents, {kMaxCents - 1, 1}, V{kMaxCents - 1, 1}},
  };
  for (const auto& c : cases) {
    const auto result = shares(c.total, c.weights);
    EXPECT_EQ(result, c.result) << c.name;
    if (result) {
      std::int64_t sum = 0;
      for (const auto share : *result) sum += share;
      EXPECT_EQ(sum, c.total) << c.name;
    }
  }
  // Every total over a few awkward weights adds up to the cent.
  const V weights{7, 13, 0, 29, 1};
  for (std::int64_t total = 0; total <= 500; ++total) {
    const auto result = shares(total, weights);
    ASSERT_TRUE(result);
    std::int64_t sum = 0;
    for (const auto share : *result) sum += share;
    ASSERT_EQ(sum, total);
    ASSERT_EQ((*result)[2], 0);
  }
}

TEST(Money, AveragesCostOnceToTheCentWithHalvesUp) {
  struct Case {
    std::int64_t held, cost, added, price;
    std::optional<std::int64_t> expected;
  };
  const std::vector<Case> cases = {
      {0, 0, 5, 1234, 1234},          // nothing held: the new price
      {0, 999, 1, 0, 0},              // nothing held, free goods
      {-3, 500, 2, 800, 800},         // below zero counts as nothing held
      {10, 1000, 10, 2000, 1500},     // even
      {1, 1000, 2, 1001, 1001},       // 3002 / 3 = 1000.67 -> 1001
      {2, 1000, 1, 1001, 1000},       // 3001 / 3 = 1000.33 -> 1000
      {1, 1, 1, 2, 2},                // 1.5 -> 2 (halves up)
      {3, 333, 1, 0, 250},            // 999 / 4 = 249.75 -> 250
      {7, 1999, 3, 1, 1400},          // 13996 / 10 = 1399.6 -> 1400
      {1, 0, 0, 100, std::nullopt},   // nothing added
      {1, -1, 1, 100, std::nullopt},  // negative cost
      {1, 100, 1, -5, std::nullopt},  // negative price
      {std::numeric_limits<std::int64_t>::max(), kMaxCents,
       std::numeric_limits<std::int64_t>::max(), kMaxCents, kMaxCents},  // no overflow inside
  };
  for (const auto& c : cases) {
    const auto got = average_cost(c.held, Cents(c.cost), c.added, Cents(c.price));
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.held << " " << c.added;
    if (got) {
      EXPECT_EQ(got->value(), *c.expected) << c.held << " " << c.cost << " " << c.added;
    }
  }
}

TEST(Money, CentsArithmeticRefusesOverflow) {
  EXPECT_EQ(Cents(150).plus(Cents(250)), Cents(400));
  EXPECT_EQ(Cents(150).minus(Cents(250)), Cents(-100));
  EXPECT_EQ(Cents(150).times(3), Cents(450));
  EXPECT_EQ(Cents(kMaxCents).plus(Cents(1)), std::nullopt);
  EXPECT_EQ(Cents(-kMaxCents).minus(Cents(1)), std::nullopt);
  EXPECT_EQ(Cents(kMaxCents).times(2), std::nullopt);
  EXPECT_EQ(Cents(kMaxCents).times(std::numeric_limits<std::int64_t>::min()), std::nullopt);
}

TEST(Money, ReadsDiscountsApartFromMoney) {
  const struct {
    const char* text;
    std::optional<std::int64_t> per_mille;
  } cases[] = {
      {"8.5", 850},  {"8.55", 855}, {"9.9", 990}, {"0.1", 10}, {"10", 1000}, {"0", 0},
      {"8.555", {}}, {"10.01", {}}, {"-1", {}},   {"+8", {}},  {"1e1", {}},  {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_discount(c.text), c.per_mille) << c.text;
  EXPECT_EQ(discount_json(850).dump(), "8.5");
  EXPECT_EQ(discount_json(900).dump(), "9");
}

TEST(Money, EachKeyChoosesItsWireForm) {
  EXPECT_EQ(money_json(1250, Wire::kText), "12.50");
  EXPECT_EQ(money_json(1250, Wire::kNumber).dump(), "12.5");
  EXPECT_EQ(money_json(-5, Wire::kText), "-0.05");
  EXPECT_EQ(money_json(0, Wire::kNumber).dump(), "0");
}

TEST(LocalTime, FormatsInTheStoreZone) {
  const std::int64_t t = 1'750'000'000;  // 2025-06-15 15:06:40 UTC
  EXPECT_EQ(format_local(t, "Asia/Shanghai"), "2025-06-15 23:06:40");
  EXPECT_EQ(format_local(t, "UTC"), "2025-06-15 15:06:40");
  EXPECT_EQ(format_local(t, "America/New_York"), "2025-06-15 11:06:40");  // summer time
  EXPECT_EQ(format_local(t, "No/Such_Zone"), "2025-06-15 23:06:40");      // falls back to Shanghai
  EXPECT_EQ(format_local_date(t, "Asia/Shanghai"), "2025-06-15");
  EXPECT_TRUE(valid_timezone("Europe/Berlin"));
  EXPECT_FALSE(valid_timezone("Mars/Olympus"));
}

TEST(LocalTime, ParsesLocalText) {
  EXPECT_EQ(parse_local("2025-06-15 23:06:40", "Asia/Shanghai"), 1'750'000'000);
  EXPECT_EQ(parse_local("2025-06-15", "UTC"), 1'749'945'600);
  EXPECT_FALSE(parse_local("2025-06-15 24:00:00", "UTC"));
  EXPECT_FALSE(parse_local("2025-13-01", "UTC"));
  EXPECT_FALSE(parse_local("2025-06-15T10:00:00", "UTC"));
  // 02:30 does not exist in New York on 2025-03-09; it reads as 03:30 EDT.
  EXPECT_EQ(parse_local("2025-03-09 02:30:00", "America/New_York"),
            parse_local("2025-03-09 03:30:00", "America/New_York"));
}

TEST(LocalTime, DaySpanCoversWholeDays) {
  const auto span = local_day_span("2025-06-01", "2025-06-30", "Asia/Shanghai");
  ASSERT_TRUE(span);
  EXPECT_EQ(format_local(span->first, "Asia/Shanghai"), "2025-06-01 00:00:00");
  EXPECT_EQ(format_local(span->second, "Asia/Shanghai"), "2025-06-30 23:59:59");
  EXPECT_FALSE(local_day_span("2025-07-01", "2025-06-30", "Asia/Shanghai"));
}

}  // namespace
}  // namespace korva::server
