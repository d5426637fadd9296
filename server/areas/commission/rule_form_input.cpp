/*
 * Validates the rules posted by the settings dialog and turns them into RuleRow values. read_kind
 * limits the object kind to 1–4. read_rules walks `configs`, rejects a repeated job, and reads
 * each field through small helpers that apply the range, the default and the quick-payment
 * restriction.
 */
#include "areas/commission/rule_form_input.hpp"

#include <optional>
#include <set>

#include "core/api_error.hpp"
#include "core/money.hpp"

namespace korva::server::commission {
namespace {

// Upper bound, in bytes, on the serialized share_out text.
constexpr std::size_t kShareOutMax = 2000;

// A percentage with at most two decimals as basis points; empty is 0.
std::int64_t percent(const Fields& rule, std::string_view key, std::string_view label) {
  const auto& raw = rule.raw();
  const auto it = raw.find(std::string(key));
  if (it == raw.end() || it->is_null() || (it->is_string() && trim(it->get<std::string>()).empty()))
    return 0;
  std::optional<std::int64_t> value;
  if (it->is_string()) value = parse_yuan(trim(it->get<std::string>()));
  // A number is reparsed from its JSON text, so 12.5 becomes 1250 basis points through the same
  // yuan parser used for strings.
  if (it->is_number()) value = parse_yuan(it->dump());
  // Rejects text the parser cannot read, negatives, and anything above kBasisPoints.
  if (!value || *value < 0 || *value > kBasisPoints)
    throw invalid(std::string(label) + "应为 0 到 100 之间的数，最多两位小数");
  return *value;
}

std::int64_t amount(const Fields& rule, std::string_view key, std::string_view label) {
  // Amounts run from 0 to 100,000,000 cents; an absent value is 0.
  return rule.money(key, MoneyRule{.min_cents = 0, .max_cents = 100'000'000, .label = label})
      .value_or(0);
}

int way(const Fields& rule, std::string_view key, std::string_view label, int kind) {
  // An absent method defaults to percentage, so quick-payment rules pass without one.
  const auto value =
      rule.integer(key, IntRule{.min = kFixed, .max = kPercent, .label = label}).value_or(kPercent);
  if (kind == kQuickPayments && value != kPercent) throw invalid("快速消费只能按比例计算提成");
  return static_cast<int>(value);
}

}  // namespace

int read_kind(const Fields& in, std::string_view key) {
  return static_cast<int>(
      in.required_integer(key, IntRule{.min = kProducts, .max = kCards, .label = "提成对象类型"}));
}

std::vector<RuleRow> read_rules(const Fields& in, int kind) {
  std::vector<RuleRow> out;
  std::set<std::int64_t> jobs;
  const auto configs = in.objects("configs", ListRule{.max_items = 500, .label = "提成设置"})
                           .value_or(std::vector<Fields>{});
  for (const auto& config : configs) {
    RuleRow row;
    row.job_id = config.required_id("job_id", "岗位");
    if (!jobs.insert(row.job_id).second) throw invalid("同一岗位只能设置一条提成规则");
    auto& rule = row.rule;
    rule.type = way(config, "type", "分成方式", kind);
    rule.rate_bp = percent(config, "rate", "提成比例");
    // Quick payments never keep a fixed amount, whatever was posted.
    rule.fixed_cents = kind == kQuickPayments ? 0 : amount(config, "fixed_amount", "固定金额");
    rule.deduct_cost = config.flag("deduct_cost").value_or(false);
    rule.appoint_type = way(config, "appoint_type", "指定奖励方式", kind);
    // appoint_value is read according to the already parsed appoint_type: 12.5 becomes 1250 basis
    // points as a percentage, or 1250 cents as an amount.
    rule.appoint_value = rule.appoint_type == kPercent
                             ? percent(config, "appoint_value", "指定奖励比例")
                             : amount(config, "appoint_value", "指定奖励金额");
    if (config.has("share_out")) {
      auto text = config.raw().at("share_out").dump();
      if (text.size() > kShareOutMax) throw invalid("share_out 过长");
      row.share_out = std::move(text);
    }
    out.push_back(std::move(row));
  }
  return out;
}

}  // namespace korva::server::commission
