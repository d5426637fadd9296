/*
 * Reads and writes rows of the stores table through SOCI. Reads use the shared column list
 * kColumns, joined to industries for the industry name. from_row then maps each row by position,
 * so the column order in kColumns and the indexes in from_row must change together. Reading,
 * checking or updating a single store always filters on both its id and the brand id taken from a
 * scope, so a store id belonging to another brand matches nothing. The file also inserts brands
 * and stores and builds the full-record JSON and the shorter row used in brand lists.
 */
#include "areas/store/store_repo.hpp"

#include "core/money.hpp"
#include "core/trusted_scopes.hpp"
#include "db/row_reader.hpp"

namespace korva::server::store {
namespace {

// The text includes FROM and ends in a space, so callers prepend "SELECT " and append a WHERE
// clause directly; the LEFT JOIN keeps stores that have no industry.
constexpr const char* kColumns =
    "s.id, s.brand_id, s.name, s.is_main, s.avatar, s.industry_id, i.name, s.province, s.city, "
    "s.area, "
    "s.address, s.contact_name, s.contact_mobile, s.contact_wechat, s.official_account_qrcode, "
    "s.images, "
    "s.introduction, s.balance_cents, s.timezone FROM stores s LEFT JOIN industries i ON i.id = "
    "s.industry_id ";

StoreRow from_row(const soci::row& raw) {
  const RowReader r(raw);
  StoreRow row;
  row.id = r.integer(0);
  row.brand_id = r.integer(1);
  row.name = r.text(2);
  row.is_main = r.flag(3);
  row.avatar = r.text(4);
  row.industry_id = r.optional_integer(5);
  row.industry_name = r.text(6);
  row.province = r.text(7);
  row.city = r.text(8);
  row.area = r.text(9);
  row.address = r.text(10);
  row.contact_name = r.text(11);
  row.contact_mobile = r.text(12);
  row.contact_wechat = r.text(13);
  row.official_account_qrcode = r.text(14);
  // The images column is parsed with exceptions off, so malformed text gives a non-array value and
  // leaves images empty. Non-string entries are skipped, so ["a",1] gives ["a"].
  const auto images = nlohmann::json::parse(r.text(15), nullptr, false);
  if (images.is_array()) {
    for (const auto& image : images) {
      if (image.is_string()) row.images.push_back(image.get<std::string>());
    }
  }
  row.introduction = r.text(16);
  row.balance_cents = r.integer(17);
  row.timezone = r.text(18);
  return row;
}

}  // namespace

std::optional<StoreRow> load(soci::session& sql, const StoreScope& scope) {
  const std::int64_t id = scope.store_id();
  const std::int64_t brand = scope.brand_id();
  soci::row r;
  sql << std::string("SELECT ") + kColumns + "WHERE s.id = :id AND s.brand_id = :b", soci::use(id),
      soci::use(brand), soci::into(r);
  // got_data is false when no row matched the id and brand.
  if (!sql.got_data()) return std::nullopt;
  return from_row(r);
}

std::vector<StoreRow> list_brand(soci::session& sql, const BrandScope& brand) {
  const std::int64_t brand_id = brand.brand_id();
  std::vector<StoreRow> out;
  // Results list the main store first, then the others by id.
  soci::rowset<soci::row> rows =
      (sql.prepare << std::string("SELECT ") + kColumns +
                          "WHERE s.brand_id = :b ORDER BY s.is_main DESC, s.id",
       soci::use(brand_id));
  for (const auto& r : rows) out.push_back(from_row(r));
  return out;
}

std::optional<StoreScope> scope_in_brand(soci::session& sql, const BrandScope& brand,
                                         std::int64_t store_id) {
  const std::int64_t brand_id = brand.brand_id();
  long long count = 0;
  sql << "SELECT COUNT(*) FROM stores WHERE id = :id AND brand_id = :b", soci::use(store_id),
      soci::use(brand_id), soci::into(count);
  if (count == 0) return std::nullopt;
  // A scope is only built after the count confirms that the store belongs to the brand.
  return TrustedScopes::store(store_id, brand_id);
}

void save_profile(soci::session& sql, const StoreScope& scope, const StoreRow& row,
                  std::int64_t now) {
  const std::int64_t id = scope.store_id();
  const std::int64_t brand = scope.brand_id();
  // The images are stored as JSON array text, so an empty list is written as "[]".
  const std::string images = nlohmann::json(row.images).dump();
  const std::int64_t industry = row.industry_id.value_or(0);
  // The null indicator writes NULL when no industry is set; the placeholder 0 is then not stored.
  soci::indicator industry_ind = row.industry_id ? soci::i_ok : soci::i_null;
  // Balance, is_main and timezone are left untouched. If no row matches the id and brand, nothing
  // changes and no error is raised.
  sql << "UPDATE stores SET name = :name, avatar = :avatar, industry_id = :industry, province = "
         ":province, "
         "city = :city, area = :area, address = :address, contact_name = :cn, contact_mobile = "
         ":cm, "
         "contact_wechat = :cw, official_account_qrcode = :qr, images = :images, introduction = "
         ":intro, "
         "updated_at = :now WHERE id = :id AND brand_id = :brand",
      soci::use(row.name), soci::use(row.avatar), soci::use(industry, industry_ind),
      soci::use(row.province), soci::use(row.city), soci::use(row.area), soci::use(row.address),
      soci::use(row.contact_name), soci::use(row.contact_mobile), soci::use(row.contact_wechat),
      soci::use(row.official_account_qrcode), soci::use(images), soci::use(row.introduction),
      soci::use(now), soci::use(id), soci::use(brand);
}

std::int64_t create_brand(soci::session& sql, const std::string& name, std::int64_t now) {
  std::int64_t id = 0;
  // RETURNING id hands back the generated key in the same statement.
  sql << "INSERT INTO brands (name, created_at) VALUES (:n, :t) RETURNING id", soci::use(name),
      soci::use(now), soci::into(id);
  return id;
}

std::int64_t create_store(soci::session& sql, const BrandScope& brand, const std::string& name,
                          std::optional<std::int64_t> industry_id, bool is_main, std::int64_t now) {
  std::int64_t id = 0;
  const std::int64_t brand_id = brand.brand_id();
  const std::int64_t industry = industry_id.value_or(0);
  soci::indicator industry_ind = industry_id ? soci::i_ok : soci::i_null;
  const int main_flag = is_main ? 1 : 0;
  // created_at and updated_at both start at now, and is_main is stored as 1 or 0.
  sql << "INSERT INTO stores (brand_id, name, is_main, industry_id, created_at, updated_at) "
         "VALUES (:b, :n, :m, :i, :c, :u) RETURNING id",
      soci::use(brand_id), soci::use(name), soci::use(main_flag), soci::use(industry, industry_ind),
      soci::use(now), soci::use(now), soci::into(id);
  return id;
}

bool industry_exists(soci::session& sql, std::int64_t industry_id) {
  long long count = 0;
  sql << "SELECT COUNT(*) FROM industries WHERE id = :id", soci::use(industry_id),
      soci::into(count);
  return count > 0;
}

nlohmann::json record_json(const StoreRow& row) {
  // An absent industry appears as JSON null rather than 0.
  nlohmann::json industry_id = nullptr;
  if (row.industry_id) industry_id = *row.industry_id;
  return {{"id", row.id},
          {"name", row.name},
          {"avatar", row.avatar},
          {"industry_id", industry_id},
          {"province", row.province},
          {"city", row.city},
          {"area", row.area},
          {"address", row.address},
          {"contact_name", row.contact_name},
          {"contact_mobile", row.contact_mobile},
          {"contact_wechat", row.contact_wechat},
          {"official_account_qrcode", row.official_account_qrcode},
          {"images", row.images},
          {"introduction", row.introduction},
          {"is_main", row.is_main ? 1 : 0},
          {"balance", money_json(row.balance_cents, Wire::kNumber)}};
}

// This is a shorter shape for brand store lists, without industry, images, introduction, contacts
// beyond name and mobile, or balance.
nlohmann::json branch_row_json(const StoreRow& row) {
  return {{"id", row.id},
          {"name", row.name},
          {"avatar", row.avatar},
          {"is_main", row.is_main ? 1 : 0},
          {"contact_name", row.contact_name},
          {"contact_mobile", row.contact_mobile},
          {"province", row.province},
          {"city", row.city},
          {"area", row.area},
          {"address", row.address}};
}

}  // namespace korva::server::store
