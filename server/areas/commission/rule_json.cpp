#include "areas/commission/rule_json.hpp"

#include "core/money.hpp"

namespace korva::server::commission {
namespace {

// A percentage kept as basis points, on the wire as the number of percent: 1250 -> 12.5.
// Basis points have the two decimals of cents, so the money module writes them.
nlohmann::json percent_json(std::int64_t basis_points) {
  return money_json(basis_points, Wire::kNumber);
}

}  // namespace

nlohmann::json rule_json(const RuleRow& row, int kind, std::int64_t object_id) {
  const auto& rule = row.rule;
  nlohmann::json out = nlohmann::json::object();
  out.emplace("id", row.id);
  out.emplace("job_id", row.job_id);
  out.emplace("job", nlohmann::json{{"id", row.job_id}, {"name", row.job_name}});
  out.emplace("configurable_type", kind);
  out.emplace("configurable_id", object_id);
  out.emplace("type", rule.type);
  out.emplace("rate", percent_json(rule.rate_bp));
  out.emplace("fixed_amount", money_json(rule.fixed_cents, Wire::kNumber));
  out.emplace("deduct_cost", rule.deduct_cost);
  out.emplace("share_out", row.share_out ? nlohmann::json::parse(*row.share_out, nullptr, false)
                                         : nlohmann::json(nullptr));
  out.emplace("appoint_type", rule.appoint_type);
  out.emplace("appoint_value", rule.appoint_type == kPercent
                                   ? percent_json(rule.appoint_value)
                                   : money_json(rule.appoint_value, Wire::kNumber));
  return out;
}

}  // namespace korva::server::commission
