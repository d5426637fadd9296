// What a sold card copies: its last valid day in the store's zone and the value of one use.
#include "areas/card/card_sale.hpp"

#include <gtest/gtest.h>

#include "core/local_time.hpp"

namespace korva::server::card {
namespace {

std::int64_t at(const char* local, const char* zone = "Asia/Shanghai") {
  return *parse_local(local, zone);
}

TEST(CardSale, ExpiryCountsTheOpeningDayInTheStoresZone) {
  struct Case {
    const char* opened;
    std::int64_t days;
    const char* zone;
    const char* expires_on;
  } cases[] = {
      {"2026-03-01 10:00:00", 30, "Asia/Shanghai", "2026-03-30"},
      {"2026-03-01 00:00:00", 1, "Asia/Shanghai", "2026-03-01"},
      {"2026-12-31 23:59:59", 1, "Asia/Shanghai", "2026-12-31"},
      {"2028-02-28 12:00:00", 2, "Asia/Shanghai", "2028-02-29"},
      {"2026-01-15 08:00:00", 365, "Asia/Shanghai", "2027-01-14"},
      // Across a clock change: the last second is that of the local day.
      {"2026-03-28 09:00:00", 2, "Europe/Berlin", "2026-03-29"},
  };
  for (const auto& c : cases) {
    const auto expiry = card_expiry(at(c.opened, c.zone), c.days, c.zone);
    EXPECT_EQ(expiry.expires_on, c.expires_on) << c.opened << " + " << c.days;
    const std::string last = std::string(c.expires_on) + " 23:59:59";
    EXPECT_EQ(expiry.valid_until, at(last.c_str(), c.zone)) << c.opened;
  }
  // 23:30 UTC on 1 March is 2 March in Shanghai: the store's day counts, not the server's.
  const auto late = card_expiry(at("2026-03-01 23:30:00", "UTC"), 1, "Asia/Shanghai");
  EXPECT_EQ(late.expires_on, "2026-03-02");
}

TEST(CardSale, OneUseIsThePriceOverTheUsesItBuys) {
  CardFields count;
  count.type = kCount;
  count.items = {{.product_id = 1, .number = 10}, {.product_id = 2, .number = 2}};
  EXPECT_EQ(use_values(count, 12000), (std::vector<std::int64_t>{1000, 1000}));
  EXPECT_EQ(use_values(count, 1000), (std::vector<std::int64_t>{83, 83}));  // 83.33 → 83
  EXPECT_EQ(use_values(count, 1010), (std::vector<std::int64_t>{84, 84}));  // 84.17 → 84
  EXPECT_EQ(use_values(count, 0), (std::vector<std::int64_t>{0, 0}));

  CardFields universal;
  universal.type = kUniversal;
  universal.products_count = 20;
  universal.items = {{.product_id = 1, .number = 1}, {.product_id = 2, .number = 3}};
  EXPECT_EQ(use_values(universal, 30000), (std::vector<std::int64_t>{1500, 4500}));
  EXPECT_EQ(use_values(universal, 1), (std::vector<std::int64_t>{0, 0}));
  EXPECT_EQ(use_values(universal, 10), (std::vector<std::int64_t>{1, 2}));  // 0.5 → 1, 1.5 → 2

  CardFields duration;
  duration.type = kDuration;
  duration.items = {{.product_id = 1, .number = 0, .number_type = kUnlimited},
                    {.product_id = 2, .number = 5, .number_type = kCounted}};
  EXPECT_EQ(use_values(duration, 9900), (std::vector<std::int64_t>{0, 1980}));
  duration.items.pop_back();
  EXPECT_EQ(use_values(duration, 9900), (std::vector<std::int64_t>{0}));

  CardFields stored;
  stored.type = kStored;
  EXPECT_TRUE(use_values(stored, 100000).empty());
}

}  // namespace
}  // namespace korva::server::card
