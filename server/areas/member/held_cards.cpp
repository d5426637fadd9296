/*
 * Issues count cards to members through two prepared inserts kept in a heap-allocated Bound: one
 * card row, then one item row per held item. Both statements are bound by reference to Bound's
 * fields. issue works by writing new values into those fields and executing again. The card insert
 * returns the new id into card_id, and the item insert then reads it. issue_count_card builds an
 * issuer for a single member.
 */
#include "areas/member/held_cards.hpp"

#include <optional>

namespace korva::server::member {

// Kept behind a unique_ptr so the fields the statements are bound to keep one address for the
// issuer's lifetime.
struct CountCardIssuer::Bound {
  long long brand_id = 0;
  long long store_id = 0;
  long long now = 0;
  std::string name;
  std::string source;
  long long member_id = 0;
  long long card_id = 0;
  long long product_id = 0;
  long long count = 0;
  std::optional<soci::statement> card;
  std::optional<soci::statement> item;
};

CountCardIssuer::CountCardIssuer(soci::session& sql, const StoreScope& store, std::string name,
                                 std::string source, std::int64_t now)
    : bound_(std::make_unique<Bound>()) {
  auto& b = *bound_;
  b.brand_id = store.brand_id();
  b.store_id = store.store_id();
  b.now = now;
  b.name = std::move(name);
  b.source = std::move(source);
  // The literal type 1 matches kCardCount. Name, source and both timestamps are fixed for every
  // card this issuer makes.
  b.card.emplace(
      (sql.prepare << "INSERT INTO member_cards (brand_id, member_id, store_id, name, type, "
                      "valid_type, source, created_at, updated_at) "
                      "VALUES (:b, :m, :s, :n, 1, 1, :src, :c, :u) RETURNING id",
       soci::use(b.brand_id), soci::use(b.member_id), soci::use(b.store_id), soci::use(b.name),
       soci::use(b.source), soci::use(b.now), soci::use(b.now), soci::into(b.card_id)));
  // b.count is bound twice, to origin_number and to current_number.
  b.item.emplace((sql.prepare << "INSERT INTO member_card_items (member_card_id, member_id, "
                                 "product_id, number_type, origin_number, current_number) "
                                 "VALUES (:c, :m, :p, 1, :o, :n)",
                  soci::use(b.card_id), soci::use(b.member_id), soci::use(b.product_id),
                  soci::use(b.count), soci::use(b.count)));
}

CountCardIssuer::~CountCardIssuer() = default;

std::int64_t CountCardIssuer::issue(std::int64_t member_id, const std::vector<HeldItem>& items) {
  auto& b = *bound_;
  b.member_id = member_id;
  // The card insert runs first, so card_id holds the new id before any item row is written.
  b.card->execute(true);
  b.card->fetch();  // step past the returned row: the statement is done
  for (const auto& item : items) {
    b.product_id = item.product_id;
    b.count = item.count;
    b.item->execute(true);
  }
  // An empty item list still creates the card row.
  return b.card_id;
}

std::int64_t issue_count_card(soci::session& sql, const StoreScope& store, std::int64_t member_id,
                              const std::string& name, const std::vector<HeldItem>& items,
                              const std::string& source, std::int64_t now) {
  CountCardIssuer issuer(sql, store, name, source, now);
  return issuer.issue(member_id, items);
}

}  // namespace korva::server::member
