#include <map>
#include <set>

#include "areas/card/card.hpp"
#include "areas/card/held_card_repo.hpp"
#include "areas/card/held_card_view.hpp"
#include "areas/product/product_json.hpp"
#include "areas/product/product_repo.hpp"
#include "core/api_error.hpp"

namespace korva::server::card {

// Every card the member holds, newest first; with `consume` 1 only those that can pay now
// (valid, not used up, not a stored-value card: the balance pays for those). A member of the
// recycle bin pays with nothing.
nlohmann::json member_card_list(Ctx& ctx) {
  const auto& in = ctx.in();
  const auto member_id = in.required_id("member_id", "会员");
  const bool consume = in.flag("consume").value_or(false);
  auto& sql = ctx.db();
  const auto brand = ctx.brand();
  const auto live = member_is_live(sql, brand, member_id);
  if (!live) throw not_found("会员不存在");
  nlohmann::json out = nlohmann::json::array();
  if (consume && !*live) return out;

  auto cards = held_cards(sql, brand, member_id);
  if (consume) {
    std::erase_if(cards, [&](const HeldCardRow& card) { return !held_usable(card, ctx.now()); });
  }
  std::set<std::int64_t> ids;
  for (const auto& card : cards) {
    for (const auto& item : card.items) ids.insert(item.product_id);
  }
  std::map<std::int64_t, nlohmann::json> products;
  for (const auto& row :
       product::products_of_brand(sql, brand, std::vector<std::int64_t>(ids.begin(), ids.end()))) {
    products.emplace(row.id, product::product_json(row));
  }
  const auto& timezone = ctx.caller().timezone();
  for (const auto& card : cards) out.push_back(held_card_json(card, products, ctx.now(), timezone));
  return out;
}

}  // namespace korva::server::card
