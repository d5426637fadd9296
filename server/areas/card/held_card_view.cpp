/*
 * Works out how a member's held card reads, from its row alone. It decides whether the card is
 * valid at a given second, whether it is used up and whether it can pay. It also builds the
 * remaining-value text, the validity texts and the JSON record of the member's card list.
 * held_usable combines the validity and used-up checks. held_card_json calls every other function
 * here, so each record shows the same figures the checks use. The functions share no state; only
 * the date texts depend on the timezone passed in.
 */
#include "areas/card/held_card_view.hpp"

#include <algorithm>

#include "areas/card/card_types.hpp"
#include "core/local_time.hpp"
#include "core/money.hpp"

namespace korva::server::card {
namespace {

// True when at least one item that is not unlimited still has a positive count. An empty item list
// gives false, so a count card with no items reads as used up.
bool counted_left(const HeldCardRow& card) {
  return std::any_of(card.items.begin(), card.items.end(), [](const HeldItemRow& item) {
    return item.number_type != kUnlimited && item.current_number > 0;
  });
}

// Any unlimited item keeps a duration card alive, whatever its counted items hold.
bool has_unlimited(const HeldCardRow& card) {
  return std::any_of(card.items.begin(), card.items.end(),
                     [](const HeldItemRow& item) { return item.number_type == kUnlimited; });
}

// The stored day is already in the issuing store's zone, so it wins over converting `valid_until`
// in the caller's zone. The result is empty when neither is set.
std::string last_day(const HeldCardRow& card, std::string_view timezone) {
  if (card.expires_on && !card.expires_on->empty()) return *card.expires_on;
  if (card.valid_until) return format_local_date(*card.valid_until, timezone);
  return {};
}

// For example {"a", "b"} with ", " gives "a, b"; an empty list gives "".
std::string join(const std::vector<std::string>& parts, std::string_view glue) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += glue;
    out += parts[i];
  }
  return out;
}

}  // namespace

// A limited card needs `valid_until` set, and its last second itself still counts as valid. A
// limited card without `valid_until` is never valid.
bool held_valid(const HeldCardRow& card, std::int64_t now) {
  if (card.valid_type != kLimited) return true;
  return card.valid_until && now <= *card.valid_until;
}

// Any type other than the three named here (count cards included) is judged by its counted items
// alone.
bool held_finished(const HeldCardRow& card) {
  switch (card.type) {
    case kUniversal:
      return card.current_number <= 0;
    case kStored:
      return false;
    // Example: items {wash unlimited, wax 0} gives has_unlimited true, so the card is not finished
    // despite the zero.
    case kDuration:
      return !has_unlimited(card) && !counted_left(card);
    default:
      return !counted_left(card);
  }
}

// The stored-value test comes first, so validity and used-up state are only checked for cards that
// could pay.
bool held_usable(const HeldCardRow& card, std::int64_t now) {
  return card.type != kStored && held_valid(card, now) && !held_finished(card);
}

std::string held_surplus(const HeldCardRow& card) {
  // Declared before the switch because the item-listing cases share it and a case label cannot
  // jump past an initialised local.
  std::vector<std::string> parts;
  switch (card.type) {
    case kUniversal:
      // Example: current 8 and origin 10 give "剩余 8/10 次".
      return "剩余 " + std::to_string(card.current_number) + "/" +
             std::to_string(card.origin_number) + " 次";
    case kStored: {
      std::string text = "储值 " + yuan_text(card.charge_cents) + " 元";
      // The gift clause appears only for a positive gift.
      if (card.gift_cents > 0) text += "，赠送 " + yuan_text(card.gift_cents) + " 元";
      return text + "，已计入余额";
    }
    case kDuration:
      for (const auto& item : card.items) {
        parts.push_back(item.name + " x " +
                        (item.number_type == kUnlimited
                             ? std::string("不限次数")
                             : std::to_string(item.current_number) + "次"));
      }
      return join(parts, ", ");
    default:
      for (const auto& item : card.items) {
        parts.push_back(item.name + " x " + std::to_string(item.current_number) + " 次");
      }
      return join(parts, ", ");
  }
}

std::string held_valid_time(const HeldCardRow& card, std::string_view timezone) {
  if (card.valid_type != kLimited) return "永久有效";
  return last_day(card, timezone);
}

std::string held_valid_type_name(const HeldCardRow& card, std::string_view timezone) {
  if (card.valid_type != kLimited) return "永久有效";
  return "有效期至 " + last_day(card, timezone);
}

nlohmann::json held_card_json(const HeldCardRow& card,
                              const std::map<std::int64_t, nlohmann::json>& products,
                              std::int64_t now, std::string_view timezone) {
  nlohmann::json items = nlohmann::json::array();
  for (const auto& item : card.items) {
    nlohmann::json out = nlohmann::json::object();
    out.emplace("id", item.id);
    out.emplace("product_id", item.product_id);
    out.emplace("name", item.name);
    // An item whose product is missing from `products` still gets a product object holding just
    // its id and the sold name.
    const auto product = products.find(item.product_id);
    out.emplace("product", product != products.end()
                               ? product->second
                               : nlohmann::json{{"id", item.product_id}, {"name", item.name}});
    out.emplace("number_type", item.number_type);
    out.emplace("origin_number", item.origin_number);
    out.emplace("current_number", item.current_number);
    // As on the card product: uses per consumption on an all-purpose card, else the uses sold.
    out.emplace("number", card.type == kUniversal ? item.per_use : item.origin_number);
    out.emplace("cost_price", yuan(item.cost_price_cents));
    items.push_back(std::move(out));
  }
  nlohmann::json out = nlohmann::json::object();
  out.emplace("id", card.id);
  // An absent catalogue card id, or grade below, is sent as JSON null rather than left out.
  out.emplace("card_id", card.card_id ? nlohmann::json(*card.card_id) : nlohmann::json(nullptr));
  out.emplace("store_id", card.store_id);
  out.emplace("name", card.name);
  out.emplace("type", card.type);
  out.emplace("type_name", type_name(card.type));
  out.emplace("current_number", card.current_number);
  out.emplace("origin_number", card.origin_number);
  out.emplace("products", std::move(items));
  out.emplace("price", yuan(card.price_cents));
  out.emplace("charge_money", yuan(card.charge_cents));
  out.emplace("gift_money", yuan(card.gift_cents));
  out.emplace("grade_id", card.grade_id ? nlohmann::json(*card.grade_id) : nlohmann::json(nullptr));
  // `valid` and `finished` go out as 0/1 integers, judged at the same `now` the caller filtered
  // with.
  out.emplace("valid", held_valid(card, now) ? 1 : 0);
  out.emplace("finished", held_finished(card) ? 1 : 0);
  out.emplace("valid_type", card.valid_type);
  out.emplace("valid_type_name", held_valid_type_name(card, timezone));
  out.emplace("valid_days", card.valid_days);
  out.emplace("valid_time", held_valid_time(card, timezone));
  out.emplace("surplus", held_surplus(card));
  // The issue time is formatted in the caller's zone, whereas the last valid day prefers the
  // issuing store's.
  out.emplace("created_at", format_local(card.created_at, timezone));
  return out;
}

}  // namespace korva::server::card
