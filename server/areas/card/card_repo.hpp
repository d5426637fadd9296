#pragma once
// Card products in the database, always within one store. A deleted card product keeps its
// row (deleted_at) and is invisible here; the cards members hold were copied from it.
#include <soci/soci.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "areas/card/card_types.hpp"
#include "core/scope.hpp"

namespace korva::server::card {

struct CardItem {
  std::int64_t product_id = 0;
  std::string name{};  // the item's name, read from the catalogue
  std::int64_t number = 0;
  int number_type = kCounted;
};

// The fields the card form owns, as stored: items only for types 1, 2 and 4,
// products_count only for type 2, the amounts and grade only for type 3, valid_days only
// when valid_type is 2.
struct CardFields {
  int type = kCount;
  std::string name{};
  std::int64_t price_cents = 0;
  std::vector<CardItem> items{};
  std::int64_t products_count = 0;
  std::int64_t charge_cents = 0;
  std::int64_t gift_cents = 0;
  std::optional<std::int64_t> grade_id{};
  int valid_type = kPermanent;
  std::int64_t valid_days = 0;
  std::string remark{};
  std::int64_t sort = 0;
};

struct CardRow {
  std::int64_t id = 0;
  CardFields fields{};
  std::int64_t sales_count = 0;  // cards issued from it
  std::int64_t created_at = 0;
};

struct CardFilter {
  std::optional<int> type{};  // none: every type
  std::string keywords{};     // the name contains them; empty: no filter
  std::int64_t page = 1;
  std::int64_t page_size = 10;
};

struct CardPage {
  std::vector<CardRow> rows{};
  std::int64_t total = 0;
};

// Smaller `sort` first, then newest first.
CardPage list_cards(soci::session& sql, const StoreScope& store, const CardFilter& filter);

// A live card product with its items.
std::optional<CardRow> find_card(soci::session& sql, const StoreScope& store, std::int64_t id);

// The name of a live product or service of the store; nullopt when there is none.
std::optional<std::string> live_item_name(soci::session& sql, const StoreScope& store,
                                          std::int64_t product_id);

std::int64_t insert_card(soci::session& sql, const StoreScope& store, const CardFields& fields,
                         std::int64_t now);

// Marks a live card product deleted; false when there is none.
bool delete_card(soci::session& sql, const StoreScope& store, std::int64_t id, std::int64_t now);

}  // namespace korva::server::card
