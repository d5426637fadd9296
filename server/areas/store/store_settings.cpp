/*
 * Reads and writes one store's named settings, kept as JSON text in store_settings under the pair
 * (store id, name). The store id always comes from the StoreScope, never from an argument.
 * put_setting serializes with dump() and upserts, and get_setting parses the text back.
 */
#include "areas/store/store_settings.hpp"

namespace korva::server::store {

std::optional<nlohmann::json> get_setting(soci::session& sql, const StoreScope& scope,
                                          const std::string& name) {
  const std::int64_t store_id = scope.store_id();
  std::string value;
  sql << "SELECT value FROM store_settings WHERE store_id = :s AND name = :n", soci::use(store_id),
      soci::use(name), soci::into(value);
  // No row for this store and name means the setting was never written, so the caller gets
  // nullopt.
  if (!sql.got_data()) return std::nullopt;
  // Parsing with exceptions off means stored text that is not valid JSON also gives nullopt, the
  // same as a missing row.
  auto parsed = nlohmann::json::parse(value, nullptr, false);
  if (parsed.is_discarded()) return std::nullopt;
  return parsed;
}

void put_setting(soci::session& sql, const StoreScope& scope, const std::string& name,
                 const nlohmann::json& value, std::int64_t now) {
  const std::int64_t store_id = scope.store_id();
  const std::string text = value.dump();
  // The upsert relies on a unique key over (store_id, name). A second put for the same name
  // replaces both value and updated_at.
  sql << "INSERT INTO store_settings (store_id, name, value, updated_at) VALUES (:s, :n, :v, :t) "
         "ON CONFLICT (store_id, name) DO UPDATE SET value = excluded.value, updated_at = "
         "excluded.updated_at",
      soci::use(store_id), soci::use(name), soci::use(text), soci::use(now);
}

}  // namespace korva::server::store
