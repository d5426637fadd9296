#include "areas/commission/commission_calc.hpp"

#include <algorithm>

#include "core/money.hpp"

namespace korva::server::commission {
namespace {

// Exact amounts before rounding are cents × basis points: 1 unit = 1/10 000 cent. A billion
// yuan times a hundred thousand uses does not fit 64 bits, so they are kept in 128.
__extension__ using Units = __int128;

// `value` is cents per use (kFixed) or basis points of `base` (kPercent).
Units part(int type, std::int64_t value, std::int64_t base, std::int64_t quantity) {
  return type == kFixed ? static_cast<Units>(value) * quantity * kBasisPoints
                        : static_cast<Units>(base) * value;
}

// Half up, for amounts of at least 0.
std::int64_t round_cents(Units units) {
  return static_cast<std::int64_t>((units + kBasisPoints / 2) / kBasisPoints);
}

}  // namespace

std::vector<std::int64_t> split_evenly(std::int64_t total, std::size_t parts) {
  // Equal weights: largest remainder gives the cents left over to the first shares.
  const std::vector<std::int64_t> weights(parts, 1);
  const bool negative = total < 0;
  const auto shares = allocate(Cents(negative ? -total : total), weights);
  std::vector<std::int64_t> out;
  if (!shares) return std::vector<std::int64_t>(parts, 0);  // only for parts == 0
  for (const auto share : *shares) out.push_back(negative ? -share.value() : share.value());
  return out;
}

std::vector<StaffCommission> line_commissions(const Line& line, bool appoint_enabled) {
  const auto performance = split_evenly(line.amount_cents, line.staff.size());
  const auto cost = split_evenly(line.cost_cents, line.staff.size());
  std::vector<StaffCommission> out;
  out.reserve(line.staff.size());
  for (std::size_t i = 0; i < line.staff.size(); ++i) {
    const auto& staff = line.staff[i];
    StaffCommission result;
    result.staff_id = staff.staff_id;
    result.job_id = staff.job_id;
    result.performance_cents = performance[i];
    result.is_appoint = appoint_enabled && staff.is_appoint;
    result.is_manual = staff.manual_cents.has_value();
    Units rule_part = 0;
    Units reward = 0;
    if (staff.rule) {
      const auto& rule = *staff.rule;
      const std::int64_t base =
          rule.deduct_cost ? std::max<std::int64_t>(0, performance[i] - cost[i]) : performance[i];
      rule_part = part(rule.type, rule.type == kFixed ? rule.fixed_cents : rule.rate_bp, base,
                       line.quantity);
      if (result.is_appoint)
        reward = part(rule.appoint_type, rule.appoint_value, base, line.quantity);
    }
    result.appoint_commission_cents = round_cents(reward);
    result.commission_cents = staff.manual_cents
                                  ? *staff.manual_cents + result.appoint_commission_cents
                                  : round_cents(rule_part + reward);
    out.push_back(result);
  }
  return out;
}

}  // namespace korva::server::commission
