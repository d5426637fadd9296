// What a sold card copies: its last valid day in the store's zone and the value of one use.
#include "areas/card/card_sale.hpp"

#include <gtest/gtest.h>

#include "core/local_time.hpp"

namespace korva::server::card {
namespace {

// Converts a local wall time in a zone to epoch seconds; the result of parse_local is dereferenced
// unchecked, so every case must give a valid time.
std::int64_t at(const char* local, const char* zone = "Asia/Shanghai") {
  return *parse_local(local, zone);
}

// The opening day counts as day 1: 2026-03-01 plus 30 days ends 2026-03-30, 1 day ends on the
// opening day even at 23:59:59, 2028-02-28 plus 2 reaches the leap day, and 365 days from
// 2026-01-15 ends 2027-01-14.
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
    // valid_until is the last local second of expires_on, converted in the same zone as the
    // opening.
    const std::string last = std::string(c.expires_on) + " 23:59:59";
    EXPECT_EQ(expiry.valid_until, at(last.c_str(), c.zone)) << c.opened;
  }
  // 23:30 UTC on 1 March is 2 March in Shanghai: the store's day counts, not the server's.
  const auto late = card_expiry(at("2026-03-01 23:30:00", "UTC"), 1, "Asia/Shanghai");
  EXPECT_EQ(late.expires_on, "2026-03-02");
}

// Count card: the price is divided over all uses, 10 + 2 = 12, so 12000 / 12 = 1000 per use, and
// 1000 / 12 = 83.33 rounds to 83.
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
  // Universal card: the divisor is products_count (20), not the items' numbers, and each item's
  // value is price × number / 20, so 30000 gives 1500 × 1 and 1500 × 3 = 4500.
  universal.products_count = 20;
  universal.items = {{.product_id = 1, .number = 1}, {.product_id = 2, .number = 3}};
  EXPECT_EQ(use_values(universal, 30000), (std::vector<std::int64_t>{1500, 4500}));
  EXPECT_EQ(use_values(universal, 1), (std::vector<std::int64_t>{0, 0}));
  EXPECT_EQ(use_values(universal, 10), (std::vector<std::int64_t>{1, 2}));  // 0.5 → 1, 1.5 → 2

  CardFields duration;
  duration.type = kDuration;
  // Duration card: an unlimited item is worth 0, and only counted uses divide the price, so 9900 /
  // 5 = 1980.
  duration.items = {{.product_id = 1, .number = 0, .number_type = kUnlimited},
                    {.product_id = 2, .number = 5, .number_type = kCounted}};
  EXPECT_EQ(use_values(duration, 9900), (std::vector<std::int64_t>{0, 1980}));
  duration.items.pop_back();
  EXPECT_EQ(use_values(duration, 9900), (std::vector<std::int64_t>{0}));

  CardFields stored;
  stored.type = kStored;
  // A stored-value card has no items, so there is no use value.
  EXPECT_TRUE(use_values(stored, 100000).empty());
}

TEST(CardSale, TheHeldCardCopiesTheProduct) {
  CardRow universal;
  universal.id = 7;
  universal.fields.type = kUniversal;
  universal.fields.name = "通卡";
  universal.fields.products_count = 20;
  universal.fields.valid_type = kLimited;
  universal.fields.valid_days = 30;
  universal.fields.items = {{.product_id = 1, .name = "洗车", .number = 1},
                            {.product_id = 2, .name = "打蜡", .number = 3}};
  const auto opened = at("2026-03-01 10:00:00");
  // The held card takes the id, name and shared count from the product, with origin "order" and 30
  // days from the opening, ending 2026-03-30.
  const auto u = sold_card(universal, 30000, opened, "Asia/Shanghai");
  EXPECT_EQ(u.card_id, 7);
  EXPECT_EQ(u.name, "通卡");
  EXPECT_EQ(u.origin, "order");
  EXPECT_EQ(u.price_cents, 30000);
  EXPECT_EQ(u.shared_count, 20);
  EXPECT_EQ(u.valid_type, kLimited);
  EXPECT_EQ(u.valid_days, 30);
  EXPECT_EQ(u.expires_on, "2026-03-30");
  EXPECT_EQ(u.valid_until, at("2026-03-30 23:59:59"));
  ASSERT_EQ(u.items.size(), 2u);
  EXPECT_EQ(u.items[1].name, "打蜡");
  // per_use copies the item's number; cost_price_cents equals the use value 4500 that use_values
  // gives for this card at 30000.
  EXPECT_EQ(u.items[1].per_use, 3);
  EXPECT_EQ(u.items[1].count, 0);  // the uses are the card's total
  EXPECT_EQ(u.items[1].cost_price_cents, 4500);

  CardRow duration;
  duration.fields.type = kDuration;
  duration.fields.valid_type = kPermanent;  // never for a duration card: limited all the same
  duration.fields.valid_days = 1;
  duration.fields.items = {{.product_id = 1, .number = 0, .number_type = kUnlimited},
                           {.product_id = 2, .number = 5, .number_type = kCounted}};
  // valid_type is forced to limited, and with valid_days 1 the card ends on its opening day.
  const auto d = sold_card(duration, 1000, opened, "Asia/Shanghai");
  EXPECT_EQ(d.valid_type, kLimited);
  EXPECT_EQ(d.expires_on, "2026-03-01");
  EXPECT_EQ(d.items[0].number_type, ledger::kItemUnlimited);
  EXPECT_EQ(d.items[0].count, 0);
  EXPECT_EQ(d.items[1].number_type, ledger::kItemCounted);
  // A counted item keeps its own count of 5, and its cost per use is 1000 / 5 = 200.
  EXPECT_EQ(d.items[1].count, 5);
  EXPECT_EQ(d.items[1].cost_price_cents, 200);

  CardRow stored;
  stored.fields.type = kStored;
  stored.fields.charge_cents = 100000;
  stored.fields.gift_cents = 8880;
  stored.fields.grade_id = 3;
  // A stored card copies the charge, the gift and the grade, and has no expiry and no items.
  const auto s = sold_card(stored, 100000, opened, "Asia/Shanghai");
  EXPECT_EQ(s.charge_cents, 100000);
  EXPECT_EQ(s.gift_cents, 8880);
  EXPECT_EQ(s.grade_id, 3);
  EXPECT_EQ(s.valid_type, kPermanent);
  EXPECT_FALSE(s.valid_until.has_value());
  EXPECT_FALSE(s.expires_on.has_value());
  EXPECT_TRUE(s.items.empty());
}

}  // namespace
}  // namespace korva::server::card
