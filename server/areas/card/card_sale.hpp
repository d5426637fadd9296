#pragma once
// What a sold card copies from its card product: the last valid day in the selling store's
// time zone, and the value of one use of each item (what commissions of later uses count).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "areas/card/card_repo.hpp"
#include "db/database.hpp"
#include "ledger/card_ledger.hpp"
#include "ledger/movement.hpp"

namespace korva::server::card {

struct Expiry {
  std::string expires_on{};    // "YYYY-MM-DD", the last valid day
  std::int64_t valid_until{};  // its last second
};

// A card valid for `valid_days` days (≥ 1) opened at `opened_at`: the opening day is the first
// of them, so a 30-day card opened on 1 March is valid through 30 March, in the store's zone.
Expiry card_expiry(std::int64_t opened_at, std::int64_t valid_days, std::string_view timezone);

// The value in cents of one use of each item of `card` sold for `paid_cents`, in item order:
// the price over the uses it buys, rounded half up. Count and duration cards divide by the
// counted uses of their items (an unlimited item is worth 0 a use); an all-purpose card by
// its total, times the uses one consumption of the item takes.
std::vector<std::int64_t> use_values(const CardFields& card, std::int64_t paid_cents);

// The held card a sale of `product` for `paid_cents` at `now` issues: a copy of the product
// (name, type, items with their uses and value of one use, total, amounts, grade, days) with
// its last valid day in the selling store's zone.
ledger::NewCard sold_card(const CardRow& product, std::int64_t paid_cents, std::int64_t now,
                          std::string_view timezone);

// Issues that card to a member of the store's brand through the card ledger, inside the
// caller's transaction (its opening counts are `issue` movements under `meta`'s source);
// answers the held card's id. A stored-value card's amount reaches the balance through the
// balance ledger, by the caller.
std::int64_t issue_sold_card(WriteTx& tx, const StoreScope& store, std::int64_t member_id,
                             const CardRow& product, std::int64_t paid_cents,
                             const ledger::Movement& meta, std::int64_t now,
                             std::string_view timezone);

}  // namespace korva::server::card
