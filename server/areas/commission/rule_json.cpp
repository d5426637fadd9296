#include "areas/commission/rule_json.hpp"

#include "core/money.hpp"

namespace korva::server::commission {

nlohmann::json rule_json(const RuleRow& row, int kind, std::int64_t object_id) {
  const auto& rule = row.rule;
  nlohmann::json out = nlohmann::json::object();
  out.emplace("id", row.id);
  out.emplace("job_id", row.job_id);
  out.emplace("job", nlohmann::json{{"id", row.job_id}, {"name", row.job_name}});
  out.emplace("configurable_type", kind);
  out.emplace("configurable_id", object_id);
  out.emplace("type", rule.type);
  // Basis points read like cents: 1250 is 12.5 (%).
  out.emplace("rate", yuan(rule.rate_bp));
  out.emplace("fixed_amount", yuan(rule.fixed_cents));
  out.emplace("deduct_cost", rule.deduct_cost);
  out.emplace("share_out", row.share_out ? nlohmann::json::parse(*row.share_out, nullptr, false)
                                         : nlohmann::json(nullptr));
  out.emplace("appoint_type", rule.appoint_type);
  out.emplace("appoint_value", yuan(rule.appoint_value));
  return out;
}

}  // namespace korva::server::commission
