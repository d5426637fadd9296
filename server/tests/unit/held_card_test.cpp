// How a held card reads: valid, used up, usable for paying, its remaining-value and validity
// texts.
#include <gtest/gtest.h>

#include "areas/card/card_types.hpp"
#include "areas/card/held_card_view.hpp"

namespace korva::server::card {
namespace {

// Origin and current counts are both set to left, so the item looks untouched at that count. Items
// are counted unless told otherwise.
HeldItemRow item(const char* name, std::int64_t left, int number_type = kCounted) {
  HeldItemRow row;
  row.name = name;
  row.number_type = number_type;
  row.origin_number = left;
  row.current_number = left;
  return row;
}

// The card's own pool is current_number, and its origin is fixed at 10, which is why the universal
// text reads "/10".
HeldCardRow card(int type, std::vector<HeldItemRow> items, std::int64_t pool = 0) {
  HeldCardRow row;
  row.type = type;
  row.items = std::move(items);
  row.origin_number = 10;
  row.current_number = pool;
  return row;
}

// Whether a card is used up depends on its type. A count card is used up when every item is at 0,
// or when it has no items. A universal card depends only on its pool. A duration card stays live
// while any item is unlimited or still counted above 0. A stored-value card never is used up.
TEST(HeldCard, UsedUpByType) {
  struct Case {
    const char* what;
    HeldCardRow card;
    bool finished;
  } cases[] = {
      {"count card with uses", card(kCount, {item("A", 0), item("B", 1)}), false},
      {"count card at 0", card(kCount, {item("A", 0), item("B", 0)}), true},
      {"count card without items", card(kCount, {}), true},
      {"all-purpose card with uses", card(kUniversal, {item("A", 0)}, 3), false},
      {"all-purpose card at 0", card(kUniversal, {item("A", 0)}, 0), true},
      {"duration card with an unlimited item",
       card(kDuration, {item("A", 0, kUnlimited), item("B", 0)}), false},
      {"duration card with counted uses", card(kDuration, {item("B", 2)}), false},
      {"duration card at 0", card(kDuration, {item("B", 0)}), true},
      {"stored-value card", card(kStored, {}), false},
  };
  for (const auto& c : cases) EXPECT_EQ(held_finished(c.card), c.finished) << c.what;
}

TEST(HeldCard, ValidUntilItsLastSecond) {
  auto limited = card(kCount, {item("A", 1)});
  limited.valid_type = kLimited;
  limited.valid_until = 1000;
  // valid_until is inclusive: a limit of 1000 still holds at second 1000 and lapses at 1001.
  EXPECT_TRUE(held_valid(limited, 999));
  EXPECT_TRUE(held_valid(limited, 1000));
  EXPECT_FALSE(held_valid(limited, 1001));
  EXPECT_TRUE(held_usable(limited, 1000));
  EXPECT_FALSE(held_usable(limited, 1001));
  limited.valid_until.reset();
  // A limited card with no valid_until is never valid. The default validity type is permanent.
  EXPECT_FALSE(held_valid(limited, 0));
  const auto permanent = card(kCount, {item("A", 1)});
  EXPECT_TRUE(held_valid(permanent, 4'000'000'000));
  // Paying takes no stored-value card (the balance pays) and no used-up card.
  EXPECT_FALSE(held_usable(card(kStored, {}), 0));
  EXPECT_FALSE(held_usable(card(kCount, {item("A", 0)}), 0));
}

TEST(HeldCard, Texts) {
  EXPECT_EQ(held_surplus(card(kCount, {item("洗车", 3), item("打蜡", 0)})),
            "洗车 x 3 次, 打蜡 x 0 次");
  // The universal text shows the pool over the origin, 8 of 10, and ignores the items.
  EXPECT_EQ(held_surplus(card(kUniversal, {item("洗车", 0)}, 8)), "剩余 8/10 次");
  EXPECT_EQ(held_surplus(card(kDuration, {item("洗车", 0, kUnlimited), item("打蜡", 2)})),
            "洗车 x 不限次数, 打蜡 x 2次");
  auto stored = card(kStored, {});
  stored.charge_cents = 100000;
  // 100000 cents print as 1000.00 yuan. The gift part is added only once gift_cents is set: 8880
  // cents print as 88.80.
  EXPECT_EQ(held_surplus(stored), "储值 1000.00 元，已计入余额");
  stored.gift_cents = 8880;
  EXPECT_EQ(held_surplus(stored), "储值 1000.00 元，赠送 88.80 元，已计入余额");

  auto limited = card(kCount, {item("A", 1)});
  // With the default validity type, both texts read as permanent.
  EXPECT_EQ(held_valid_time(limited, "Asia/Shanghai"), "永久有效");
  EXPECT_EQ(held_valid_type_name(limited, "Asia/Shanghai"), "永久有效");
  limited.valid_type = kLimited;
  limited.expires_on = "2026-03-30";
  // With expires_on set, both texts use that stored day.
  limited.valid_until = 0;  // the stored day wins over a reading of the second
  EXPECT_EQ(held_valid_time(limited, "Asia/Shanghai"), "2026-03-30");
  EXPECT_EQ(held_valid_type_name(limited, "Asia/Shanghai"), "有效期至 2026-03-30");
  limited.expires_on.reset();
  // Once the day is cleared, valid_until 0 is formatted in the given zone, which gives 1970-01-01.
  EXPECT_EQ(held_valid_time(limited, "Asia/Shanghai"), "1970-01-01");
}

}  // namespace
}  // namespace korva::server::card
