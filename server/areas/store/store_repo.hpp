#pragma once
// Stores and brands in the database. Reads and writes of one store go through its
// StoreScope; brand-wide reads through the BrandScope.
#include <soci/soci.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/scope.hpp"

namespace korva::server::store {

struct StoreRow {
  std::int64_t id = 0;
  std::int64_t brand_id = 0;
  std::string name;
  bool is_main = false;
  std::string avatar;
  std::optional<std::int64_t> industry_id;
  std::string industry_name;
  std::string province, city, area, address;
  std::string contact_name, contact_mobile, contact_wechat, official_account_qrcode;
  std::vector<std::string> images;
  std::string introduction;
  std::int64_t balance_cents = 0;
  std::string timezone;
};

std::optional<StoreRow> load(soci::session& sql, const StoreScope& scope);
std::vector<StoreRow> list_brand(soci::session& sql, const BrandScope& brand);
// The scope of store `store_id` when it belongs to `brand` (how a brand administrator
// reaches another store of the brand).
std::optional<StoreScope> scope_in_brand(soci::session& sql, const BrandScope& brand,
                                         std::int64_t store_id);

// Writes the editable profile (everything but id, brand, main flag, balance and time zone).
void save_profile(soci::session& sql, const StoreScope& scope, const StoreRow& row,
                  std::int64_t now);

std::int64_t create_brand(soci::session& sql, const std::string& name, std::int64_t now);
std::int64_t create_store(soci::session& sql, const BrandScope& brand, const std::string& name,
                          std::optional<std::int64_t> industry_id, bool is_main, std::int64_t now);

bool industry_exists(soci::session& sql, std::int64_t industry_id);

// The store record of /api/store/detail.
nlohmann::json record_json(const StoreRow& row);
// A row of /api/store/account/brand-stores.
nlohmann::json branch_row_json(const StoreRow& row);

}  // namespace korva::server::store
