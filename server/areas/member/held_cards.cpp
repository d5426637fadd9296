#include "areas/member/held_cards.hpp"

namespace korva::server::member {

std::int64_t issue_count_card(soci::session& sql, const StoreScope& store, std::int64_t member_id,
                              const std::string& name, const std::vector<HeldItem>& items,
                              const std::string& source, std::int64_t now) {
  const long long brand_id = store.brand_id();
  const long long store_id = store.store_id();
  const long long member = member_id;
  const int type = kCardCount;
  const long long at = now;
  long long card_id = 0;
  sql << "INSERT INTO member_cards (brand_id, member_id, store_id, name, type, valid_type, source, "
         "created_at, "
         "updated_at) VALUES (:b, :m, :s, :n, :t, 1, :src, :c, :u) RETURNING id",
      soci::use(brand_id), soci::use(member), soci::use(store_id), soci::use(name), soci::use(type),
      soci::use(source), soci::use(at), soci::use(at), soci::into(card_id);
  for (const auto& item : items) {
    const long long product_id = item.product_id;
    const long long count = item.count;
    sql << "INSERT INTO member_card_items (member_card_id, member_id, product_id, number_type, "
           "origin_number, "
           "current_number) VALUES (:c, :m, :p, 1, :o, :n)",
        soci::use(card_id), soci::use(member), soci::use(product_id), soci::use(count),
        soci::use(count);
  }
  return card_id;
}

}  // namespace korva::server::member
