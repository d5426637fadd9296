#pragma once
// The card ledger: the uses left on the cards members hold. A counted item of a held card
// (member_card_items.current_number) and the shared total of an all-purpose card
// (member_cards.current_number) move only here, each change one row of
// member_card_movements with the count after it, in the caller's transaction. Issuing a card
// records its opening counts as `issue` movements, so every count is the sum of its movements.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/scope.hpp"
#include "db/database.hpp"
#include "ledger/movement.hpp"

namespace korva::server::ledger {

inline constexpr int kCardCount = 1;      // 次卡
inline constexpr int kCardUniversal = 2;  // 通卡
inline constexpr int kCardStored = 3;     // 储值卡
inline constexpr int kCardDuration = 4;   // 时长卡

inline constexpr int kItemCounted = 1;
inline constexpr int kItemUnlimited = 2;

struct CardItem {
  std::int64_t product_id = 0;
  std::int64_t count = 0;  // uses of a counted item (≥ 0); ignored for unlimited ones
  int number_type = kItemCounted;
  std::int64_t cost_price_cents = 0;
  std::string name{};        // as sold
  std::int64_t per_use = 1;  // an all-purpose card's uses per consumption of the item
};

struct NewCard {
  std::optional<std::int64_t> card_id{};  // the card product sold; none for imported counts
  std::string name{};
  int type = kCardCount;
  int valid_type = 1;  // 1 permanent, 2 until valid_until
  std::optional<std::int64_t> valid_until{};
  std::int64_t shared_count = 0;  // uses of an all-purpose card (type 2)
  std::string origin{};           // member_cards.source: "import", "order", …
  std::vector<CardItem> items{};
  // What was sold, kept with the card (areas/card/card_sale.hpp makes it from a card product).
  std::int64_t price_cents = 0;
  std::int64_t charge_cents = 0;  // a stored-value card's amount and bonus, and its grade
  std::int64_t gift_cents = 0;
  std::optional<std::int64_t> grade_id{};
  std::int64_t valid_days = 0;
  std::optional<std::string> expires_on{};  // the last valid day, "YYYY-MM-DD"
};

// Issues cards through prepared statements (the import's many members). `meta` is recorded
// on the opening movements (its kind is `issue` unless given, its amount is ignored).
class CardIssuer {
 public:
  CardIssuer(WriteTx& tx, const StoreScope& store, Movement meta, std::int64_t now);
  CardIssuer(const CardIssuer&) = delete;
  CardIssuer& operator=(const CardIssuer&) = delete;
  ~CardIssuer();
  // Answers the held card's id.
  std::int64_t issue(std::int64_t member_id, const NewCard& card);

 private:
  struct Bound;
  std::unique_ptr<Bound> bound_;
};

std::int64_t issue_card(WriteTx& tx, const StoreScope& store, std::int64_t member_id,
                        const NewCard& card, const Movement& meta, std::int64_t now);

// What a count movement moves: one counted item of a held card, or (no item) the shared
// total of an all-purpose card.
struct CardCount {
  std::int64_t member_card_id = 0;
  std::optional<std::int64_t> item_id{};
};

// Moves one count by movement.amount and answers the count after it. Throws
// refused("卡项次数不足") when it would drop below zero, not_found("会员卡不存在") when the
// brand holds no such card or item. Several counts of one request move in id order.
std::int64_t move_card_count(WriteTx& tx, const StoreScope& store, const CardCount& count,
                             const Movement& movement, std::int64_t now);

// Undoes every count movement of the brand recorded under `source` (cards and items in id
// order) and answers the total moved.
std::int64_t reverse_card_counts(WriteTx& tx, const StoreScope& store, const Source& source,
                                 const Reversal& reversal, std::int64_t now);

}  // namespace korva::server::ledger
