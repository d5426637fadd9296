#pragma once
// The cards members hold, read for the member's card list. They belong to the member and so
// to the brand: every store of the brand reads them. Their counts are written only by the
// card ledger; this file only reads.
#include <soci/soci.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/scope.hpp"

namespace korva::server::card {

struct HeldItemRow {
  std::int64_t id = 0;
  std::int64_t product_id = 0;
  std::string name{};  // as sold; the catalogue's name for cards without a copy
  int number_type = 1;
  std::int64_t origin_number = 0;
  std::int64_t current_number = 0;
  std::int64_t per_use = 1;  // an all-purpose card's uses per consumption of the item
  std::int64_t cost_price_cents = 0;
};

struct HeldCardRow {
  std::int64_t id = 0;
  std::int64_t member_id = 0;
  std::int64_t store_id = 0;  // where it was issued
  std::optional<std::int64_t> card_id{};
  std::string name{};
  int type = 1;
  std::int64_t origin_number = 0;  // type 2: the shared total
  std::int64_t current_number = 0;
  int valid_type = 1;
  std::optional<std::int64_t> valid_until{};  // last valid second
  std::optional<std::string> expires_on{};    // last valid day, in the issuing store's zone
  std::int64_t valid_days = 0;
  std::int64_t price_cents = 0;
  std::int64_t charge_cents = 0;
  std::int64_t gift_cents = 0;
  std::optional<std::int64_t> grade_id{};
  std::string source{};
  std::int64_t created_at = 0;
  std::vector<HeldItemRow> items{};
};

// nullopt: no such member in the brand; else whether it is live (not in the recycle bin).
std::optional<bool> member_is_live(soci::session& sql, const BrandScope& brand,
                                   std::int64_t member_id);

// The member's cards, newest first, each with its items in the order sold.
std::vector<HeldCardRow> held_cards(soci::session& sql, const BrandScope& brand,
                                    std::int64_t member_id);

}  // namespace korva::server::card
