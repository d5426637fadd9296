/*
 * Reads a member's cards within one brand. member_is_live uses the deleted_at column to tell an
 * unknown member (nullopt) from a deleted one (false) and a live one (true). held_cards reads
 * every card the member holds in the brand, newest id first. It then reads all of the member's
 * items in one query and attaches each item to its card by card id.
 */
#include "areas/card/held_card_repo.hpp"

#include <map>

#include "db/row_reader.hpp"

namespace korva::server::card {

std::optional<bool> member_is_live(soci::session& sql, const BrandScope& brand,
                                   std::int64_t member_id) {
  const long long id = member_id;
  const long long brand_id = brand.brand_id();
  soci::row raw;
  sql << "SELECT deleted_at FROM members WHERE id = :id AND brand_id = :b", soci::use(id),
      soci::use(brand_id), soci::into(raw);
  if (!sql.got_data()) return std::nullopt;
  // A NULL deleted_at means the member is live.
  return RowReader(raw).is_null(0);
}

std::vector<HeldCardRow> held_cards(soci::session& sql, const BrandScope& brand,
                                    std::int64_t member_id) {
  const long long member = member_id;
  const long long brand_id = brand.brand_id();
  std::vector<HeldCardRow> cards;
  // Maps a card id to its position in `cards`, so items can be attached without searching the
  // vector.
  std::map<std::int64_t, std::size_t> index;
  {
    soci::rowset<soci::row> rows =
        (sql.prepare << "SELECT id, member_id, store_id, card_id, name, type, origin_number, "
                        "current_number, valid_type, valid_until, expires_on, valid_days, "
                        "price_cents, charge_cents, gift_cents, grade_id, source, created_at "
                        "FROM member_cards WHERE member_id = :m AND brand_id = :b "
                        "ORDER BY id DESC",
         soci::use(member), soci::use(brand_id));
    for (const auto& raw : rows) {
      const RowReader r(raw);
      HeldCardRow c;
      c.id = r.integer(0);
      c.member_id = r.integer(1);
      c.store_id = r.integer(2);
      c.card_id = r.optional_integer(3);
      c.name = r.text(4);
      c.type = static_cast<int>(r.integer(5));
      c.origin_number = r.integer(6);
      c.current_number = r.integer(7);
      c.valid_type = static_cast<int>(r.integer(8));
      c.valid_until = r.optional_integer(9);
      c.expires_on = r.optional_text(10);
      c.valid_days = r.integer(11);
      c.price_cents = r.integer(12);
      c.charge_cents = r.integer(13);
      c.gift_cents = r.integer(14);
      c.grade_id = r.optional_integer(15);
      c.source = r.text(16);
      c.created_at = r.integer(17);
      index.emplace(c.id, cards.size());
      cards.push_back(std::move(c));
    }
  }
  // With no cards there are no items to attach, so the second query is skipped.
  if (cards.empty()) return cards;
  soci::rowset<soci::row> items =
      (sql.prepare << "SELECT i.member_card_id, i.id, i.product_id, i.name, p.name, "
                      "i.number_type, i.origin_number, i.current_number, i.per_use, "
                      "i.cost_price_cents FROM member_card_items i "
                      "LEFT JOIN products p ON p.id = i.product_id "
                      "WHERE i.member_id = :m ORDER BY i.member_card_id, i.id",
       soci::use(member));
  for (const auto& raw : items) {
    const RowReader r(raw);
    const auto found = index.find(r.integer(0));
    // Items are selected by member alone; an item whose card was not read above, such as a card of
    // another brand, is skipped here.
    if (found == index.end()) continue;
    HeldItemRow item;
    item.id = r.integer(1);
    item.product_id = r.integer(2);
    item.name = r.text(3);
    // An item saved without a name falls back to the product's current catalogue name; the LEFT
    // JOIN keeps the item even when the product row is gone.
    if (item.name.empty()) item.name = r.text(4);
    item.number_type = static_cast<int>(r.integer(5));
    item.origin_number = r.integer(6);
    item.current_number = r.integer(7);
    item.per_use = r.integer(8);
    item.cost_price_cents = r.integer(9);
    // Items arrive ordered by card and then by id, so each card's items come in id order.
    cards[found->second].items.push_back(std::move(item));
  }
  return cards;
}

}  // namespace korva::server::card
