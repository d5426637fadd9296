#pragma once
// The objects commission rules are set for: the store's products (kind 1) and services
// (kind 2), quick payments (kind 3, the one object 1) and card products (kind 4).
#include <soci/soci.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/scope.hpp"
#include "db/database.hpp"

namespace korva::server::commission {

struct ObjectInfo {
  std::int64_t id = 0;
  std::string name{};
  std::optional<std::int64_t> price_cents{};  // none for quick payments ("-")
  std::int64_t cost_cents = 0;                // cost of one unit, 0 when unknown (cards)
};

struct ObjectPage {
  std::vector<ObjectInfo> rows{};
  std::int64_t total = 0;
};

// A live object of the store; nullopt also for an unknown kind.
std::optional<ObjectInfo> find_object(soci::session& sql, const StoreScope& store, int type,
                                      std::int64_t id);

// A live product or service of the store with its kind (kProducts or kServices).
struct Item {
  int kind = 0;
  ObjectInfo info{};
};
std::optional<Item> find_item(soci::session& sql, const StoreScope& store, std::int64_t id);

// One page of the kind's objects in their lists' order, filtered by `words` (items: name or
// barcode; card products: name).
ObjectPage object_page(Database& db, soci::session& sql, const StoreScope& store, int type,
                       const std::string& words, std::int64_t page, std::int64_t page_size);

// "商品不存在", "服务项目不存在", "会员卡不存在".
std::string missing_message(int type);

}  // namespace korva::server::commission
