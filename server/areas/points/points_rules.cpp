/*
 * Converts per-store points rules between the setting stored under "integral", the submitted form,
 * and the JSON sent to clients. Both readers bound every rate by deal::kMaxRate. write_rules
 * stores exactly what rules_json produces, so flags saved as 1/0 read back through the == 1
 * checks.
 */
#include "areas/points/points_rules.hpp"

#include <string>

#include "areas/store/store_settings.hpp"
#include "core/api_error.hpp"

namespace korva::server::points {
namespace {

constexpr const char* kSetting = "integral";

// A missing, non-integer or out-of-range value yields fallback rather than an error, so a damaged
// setting degrades to defaults; e.g. a stored cash_rate of 0 with min 1 returns the fallback.
std::int64_t stored(const nlohmann::json& value, const char* key, std::int64_t fallback,
                    std::int64_t min) {
  const auto it = value.find(key);
  if (it == value.end() || !it->is_number_integer()) return fallback;
  const auto v = it->get<std::int64_t>();
  return v < min || v > deal::kMaxRate ? fallback : v;
}

// An absent field gives when_missing; range checking against min and kMaxRate is left to
// in.integer.
std::int64_t rate(const Fields& in, std::string_view key, std::string_view label,
                  std::int64_t when_missing, std::int64_t min) {
  return in.integer(key, IntRule{.min = min, .max = deal::kMaxRate, .label = label})
      .value_or(when_missing);
}

}  // namespace

deal::PointsRules read_rules(soci::session& sql, const StoreScope& store) {
  deal::PointsRules rules;
  const auto value = store::get_setting(sql, store, kSetting);
  // No saved setting, or one that is not an object, yields default-constructed rules.
  if (!value || !value->is_object()) return rules;
  // Only a stored 1 enables; 0, 2 or a non-integer all read as false.
  rules.is_enable = stored(*value, "is_enable", 0, 0) == 1;
  rules.apply_card = stored(*value, "apply_card", rules.apply_card, 0);
  rules.consume = stored(*value, "consume", rules.consume, 0);
  rules.deduct_card = stored(*value, "deduct_card", rules.deduct_card, 0);
  rules.wemall = stored(*value, "wemall", rules.wemall, 0);
  rules.cash_enable = stored(*value, "cash_enable", 0, 0) == 1;
  // With min 1, a stored zero cash rate is replaced by the default.
  rules.cash_rate = stored(*value, "cash_rate", rules.cash_rate, 1);
  return rules;
}

void write_rules(soci::session& sql, const StoreScope& store, const deal::PointsRules& rules,
                 std::int64_t now) {
  store::put_setting(sql, store, kSetting, rules_json(rules), now);
}

deal::PointsRules read_rules_form(const Fields& in) {
  deal::PointsRules rules;
  rules.is_enable = in.flag("is_enable").value_or(false);
  rules.apply_card = rate(in, "apply_card", "充值办卡", 0, 0);
  rules.consume = rate(in, "consume", "消费实付", 0, 0);
  rules.deduct_card = rate(in, "deduct_card", "扣储值卡", 0, 0);
  rules.wemall = rate(in, "wemall", "微商城", 0, 0);
  rules.cash_enable = in.flag("cash_enable").value_or(false);
  // An omitted deduction rate becomes 100, while omitted earning rates become 0.
  rules.cash_rate = rate(in, "cash_rate", "抵扣比例", 100, 1);
  return rules;
}

nlohmann::json rules_json(const deal::PointsRules& rules) {
  // Flags are written as 1/0 integers, the form that read_rules expects.
  return {{"is_enable", rules.is_enable ? 1 : 0},
          {"apply_card", rules.apply_card},
          {"consume", rules.consume},
          {"deduct_card", rules.deduct_card},
          {"wemall", rules.wemall},
          {"cash_enable", rules.cash_enable ? 1 : 0},
          {"cash_rate", rules.cash_rate}};
}

}  // namespace korva::server::points
