/*
 * Computes proposed performance and commission for each staff member across a set of sale lines.
 * For each line it loads the chosen staff's jobs and the object's rules by job, attaches the
 * matching rule to each staff entry, and hands the line to line_commissions. The results are then
 * summed per staff id in first-seen order and written out as JSON numbers.
 */
#include "areas/commission/proposal.hpp"

#include <algorithm>

#include "areas/commission/commission_calc.hpp"
#include "areas/commission/rule_repo.hpp"
#include "areas/staff/staff_repo.hpp"
#include "core/api_error.hpp"
#include "core/money.hpp"

namespace korva::server::commission {
namespace {

// Running totals in cents for one staff member across all lines.
struct Sum {
  std::int64_t id = 0;
  std::int64_t performance = 0;
  std::int64_t commission = 0;
  std::int64_t appoint_commission = 0;
};

}  // namespace

nlohmann::json propose(soci::session& sql, const StoreScope& store,
                       const std::vector<ProposalLine>& lines) {
  const bool appoint = appoint_enabled(sql, store);
  std::vector<Sum> sums;
  for (const auto& proposal : lines) {
    std::vector<std::int64_t> ids;
    for (const auto& choice : proposal.staffs) ids.push_back(choice.id);
    const auto jobs = staff::staff_jobs(sql, store, ids);
    // Fewer jobs than requested ids means some id was not found for this store, so the whole
    // proposal fails.
    if (jobs.size() != ids.size()) throw not_found("员工不存在");
    const auto rules = rules_by_job(sql, store, proposal.kind, proposal.object_id);
    Line line{proposal.amount_cents, proposal.cost_cents, proposal.quantity, {}};
    for (const auto& choice : proposal.staffs) {
      const auto job = std::find_if(jobs.begin(), jobs.end(),
                                    [&](const staff::StaffJob& s) { return s.id == choice.id; });
      StaffOnLine staff{choice.id, job->job_id, std::nullopt, choice.is_appoint,
                        choice.manual_cents};
      // Staff without a job, or whose job has no rule for this object, keep an empty rule.
      if (job->job_id) {
        if (const auto rule = rules.find(*job->job_id); rule != rules.end())
          staff.rule = rule->second;
      }
      line.staff.push_back(staff);
    }
    for (const auto& result : line_commissions(line, appoint)) {
      auto sum = std::find_if(sums.begin(), sums.end(),
                              [&](const Sum& s) { return s.id == result.staff_id; });
      // A staff member on several lines is found again, so the amounts add up; for example, 300
      // and 200 cents of commission on two lines give 500.
      if (sum == sums.end()) sum = sums.insert(sums.end(), Sum{result.staff_id});
      sum->performance += result.performance_cents;
      sum->commission += result.commission_cents;
      sum->appoint_commission += result.appoint_commission_cents;
    }
  }
  nlohmann::json out = nlohmann::json::array();
  for (const auto& sum : sums) {
    nlohmann::json entry = nlohmann::json::object();
    entry.emplace("id", sum.id);
    entry.emplace("commission", money_json(sum.commission, Wire::kNumber));
    entry.emplace("appoint_commission", money_json(sum.appoint_commission, Wire::kNumber));
    entry.emplace("performance", money_json(sum.performance, Wire::kNumber));
    out.push_back(std::move(entry));
  }
  return out;
}

}  // namespace korva::server::commission
