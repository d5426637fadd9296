#pragma once
// The rules of one object as the settings dialog posts them (`configs`, one per job).
#include <vector>

#include "areas/commission/rule_repo.hpp"
#include "core/fields.hpp"

namespace korva::server::commission {

// Reads `configurable_type` (1–4).
int read_kind(const Fields& in, std::string_view key);

// Every rule of `configs` for an object of `kind`: `job_id` (required, once each), `type`
// and `appoint_type` (1 amount per use, 2 percentage; quick payments only 2), `rate` and a
// percentage `appoint_value` (0–100 with two decimals), `fixed_amount` and an amount
// `appoint_value` (yuan, two decimals), `deduct_cost`, `share_out` (any JSON, kept as it
// is). Empty values are 0. Throws ApiError (400) naming the rule's field.
std::vector<RuleRow> read_rules(const Fields& in, int kind);

}  // namespace korva::server::commission
