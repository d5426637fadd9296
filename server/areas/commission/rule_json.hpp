#pragma once
// Commission rules as the settings dialog reads them.
#include <nlohmann/json.hpp>

#include "areas/commission/rule_repo.hpp"

namespace korva::server::commission {

// `id job_id job{id name} configurable_type configurable_id type rate fixed_amount
// deduct_cost share_out appoint_type appoint_value`: percentages and amounts as numbers
// (12.5 is 12.5 % or 12.50 yuan by the type beside them).
nlohmann::json rule_json(const RuleRow& row, int kind, std::int64_t object_id);

}  // namespace korva::server::commission
