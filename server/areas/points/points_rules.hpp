#pragma once
// The store's points rules, kept as the store setting "integral".
#include <soci/soci.h>

#include <cstdint>
#include <nlohmann/json.hpp>

#include "areas/deal/deal_pricing.hpp"
#include "core/fields.hpp"
#include "core/scope.hpp"

namespace korva::server::points {

// The rules in force (the defaults until the store saves its own).
deal::PointsRules read_rules(soci::session& sql, const StoreScope& store);
void write_rules(soci::session& sql, const StoreScope& store, const deal::PointsRules& rules,
                 std::int64_t now);

// The whole record of the form: a missing rate is 0, a missing `cash_rate` 100, missing
// switches 0. Throws ApiError (400) naming the key that breaks its rule.
deal::PointsRules read_rules_form(const Fields& in);

// `is_enable apply_card consume deduct_card wemall cash_enable cash_rate`.
nlohmann::json rules_json(const deal::PointsRules& rules);

}  // namespace korva::server::points
