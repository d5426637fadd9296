/*
 * Reads and writes the store's sell_below_zero switch through the store settings.
 */
#include "areas/stock/sales_rule.hpp"

#include <nlohmann/json.hpp>

#include "areas/store/store_settings.hpp"

namespace korva::server::stock {
namespace {

constexpr const char* kSetting = "sell_below_zero";

}  // namespace

// JSON true or the integer 1 reads as true; absent, a string, false, 0 or any other integer such
// as 2 reads as false.
bool sells_below_zero(soci::session& sql, const StoreScope& store) {
  const auto value = store::get_setting(sql, store, kSetting);
  if (!value) return false;
  if (value->is_boolean()) return value->get<bool>();
  if (value->is_number_integer()) return value->get<std::int64_t>() == 1;
  return false;
}

void set_sells_below_zero(soci::session& sql, const StoreScope& store, bool allowed,
                          std::int64_t now) {
  // Stored as the integer 1 or 0, which the reader above maps back.
  store::put_setting(sql, store, kSetting, allowed ? 1 : 0, now);
}

}  // namespace korva::server::stock
