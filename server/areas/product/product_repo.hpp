#pragma once
// Products and services in the database, always within one store. Deleted items keep
// their row (deleted_at) and are invisible here; the stock ledger and orders still name them.
#include <soci/soci.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/scope.hpp"
#include "db/database.hpp"

namespace korva::server::product {

inline constexpr int kTypeProduct = 1;  // kept in stock
inline constexpr int kTypeService = 2;

// The fields the product form owns.
struct ProductFields {
  int type = kTypeProduct;
  std::string name{};
  std::string bar_code{};
  std::optional<std::int64_t> category_id{};
  std::string subtitle{};
  std::vector<std::string> images{};
  std::string unit{};
  std::int64_t price_cents = 0;
  std::int64_t member_price_cents = 0;
  std::int64_t cost_price_cents = 0;
  std::int64_t original_price_cents = 0;
  std::string remark{};
  std::string content{};
  bool online = false;
  bool integral_switch = false;
  std::int64_t integral = 0;
};

struct ProductRow {
  std::int64_t id = 0;
  ProductFields fields{};
  std::string category_name{};  // "" when uncategorised
  std::int64_t stock = 0;
  std::int64_t stock_warn = 0;
  std::int64_t sales_count = 0;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
};

// category_id of the list filter: 0 every item, -1 items without a category.
inline constexpr std::int64_t kAllCategories = 0;
inline constexpr std::int64_t kUncategorised = -1;

struct ProductFilter {
  std::optional<int> type{};
  std::int64_t category_id = kAllCategories;
  bool only_integral = false;
  std::string words{};  // name or barcode contains them; empty: no filter
  std::int64_t page = 1;
  std::int64_t page_size = 10;
};

struct ProductPage {
  std::vector<ProductRow> rows{};
  std::int64_t total = 0;
};

// Newest first.
// `sql` is a session leased from `db`: the list keeps its statements prepared on it.
ProductPage list_products(Database& db, soci::session& sql, const StoreScope& store,
                          const ProductFilter& filter);

std::optional<ProductRow> find_product(soci::session& sql, const StoreScope& store,
                                       std::int64_t id);

// Items of any store of the brand by id, deleted or not: what held cards and orders name.
// Ids of other brands are left out.
std::vector<ProductRow> products_of_brand(soci::session& sql, const BrandScope& brand,
                                          const std::vector<std::int64_t>& ids);

// Inserts the item with its search grams; its stock starts at 0 (the ledger brings it up).
std::int64_t insert_product(soci::session& sql, const StoreScope& store,
                            const ProductFields& fields, std::int64_t now);

// Replaces the form's fields of a live item (and its search grams); false when there is none.
// The row stays locked until the transaction ends, so a stock read after it is exact.
bool update_product(WriteTx& tx, const StoreScope& store, std::int64_t id,
                    const ProductFields& fields, std::int64_t now);

// Stock on hand of an item, deleted or not (nullopt: no such item in the store).
std::optional<std::int64_t> product_stock(soci::session& sql, const StoreScope& store,
                                          std::int64_t id);

// Marks a live item deleted and drops it from the search; false when there is none.
bool delete_product(WriteTx& tx, const StoreScope& store, std::int64_t id, std::int64_t now);

// Items of a deleted category become uncategorised.
void clear_category(soci::session& sql, const StoreScope& store, std::int64_t category_id,
                    std::int64_t now);

}  // namespace korva::server::product
