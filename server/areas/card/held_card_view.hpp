#pragma once
// How a held card reads: whether it is valid and whether it is used up, its remaining-value
// text, its validity texts, and the issued-card record of the member's card list.
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "areas/card/held_card_repo.hpp"

namespace korva::server::card {

// Permanent, or `now` not past its last valid second.
bool held_valid(const HeldCardRow& card, std::int64_t now);

// No use left: a count card whose counted items are all at 0, an all-purpose card whose
// shared total is 0, a duration card without an unlimited item whose counted items are all at
// 0. A stored-value card is never used up (its amount went to the balance).
bool held_finished(const HeldCardRow& card);

// What can pay now: a valid count, all-purpose or duration card that is not used up.
bool held_usable(const HeldCardRow& card, std::int64_t now);

// The remaining-value text: count cards "洗车 x 3 次, 打蜡 x 1 次"; all-purpose cards
// "剩余 8/10 次"; duration cards "洗车 x 不限次数, 打蜡 x 2次"; stored-value cards what they
// credited: "储值 1000.00 元，赠送 88.80 元，已计入余额".
std::string held_surplus(const HeldCardRow& card);

// "永久有效", or the last valid day "YYYY-MM-DD" (valid_time) and "有效期至 YYYY-MM-DD"
// (valid_type_name).
std::string held_valid_time(const HeldCardRow& card, std::string_view timezone);
std::string held_valid_type_name(const HeldCardRow& card, std::string_view timezone);

// The issued-card record; `products` holds the product records of the items by id (an item
// missing there carries just its id and name).
nlohmann::json held_card_json(const HeldCardRow& card,
                              const std::map<std::int64_t, nlohmann::json>& products,
                              std::int64_t now, std::string_view timezone);

}  // namespace korva::server::card
