#pragma once
// The one computation of performance and commission for the staff credited on a trade line.
// The proposal endpoints (commission/calc, commission/openCard), deal submission, refunds and
// the statistics all use it, so a figure is computed the same way wherever it appears.
// Pure: no database, no clock. The rules are read by the caller (rule_repo).
#include <cstdint>
#include <optional>
#include <vector>

namespace korva::server::commission {

// How a rule pays (`type`, and `appoint_type` for the requested-staff reward).
inline constexpr int kFixed = 1;    // an amount per use (cents × quantity)
inline constexpr int kPercent = 2;  // a share of the base, in basis points (1250 = 12.50 %)

inline constexpr std::int64_t kBasisPoints = 10'000;  // 100 %

struct Rule {
  int type = kPercent;
  std::int64_t rate_bp = 0;      // kPercent
  std::int64_t fixed_cents = 0;  // kFixed, per use
  bool deduct_cost = false;      // the base is the performance less the cost
  int appoint_type = kPercent;
  std::int64_t appoint_value = 0;  // basis points (kPercent) or cents per use (kFixed)
};

struct StaffOnLine {
  std::int64_t staff_id = 0;
  std::optional<std::int64_t> job_id{};
  std::optional<Rule> rule{};  // the rule of the staff member's job for the line's object
  bool is_appoint = false;     // requested by the customer
  std::optional<std::int64_t> manual_cents{};  // typed by hand at the counter
};

struct Line {
  std::int64_t amount_cents = 0;     // what the line took: sold price × quantity after reductions
  std::int64_t cost_cents = 0;       // the line's cost (unit cost × quantity), 0 when unknown
  std::int64_t quantity = 1;         // uses, for amounts per use
  std::vector<StaffOnLine> staff{};  // in the order chosen
};

struct StaffCommission {
  std::int64_t staff_id = 0;
  std::optional<std::int64_t> job_id{};
  std::int64_t performance_cents = 0;
  std::int64_t commission_cents = 0;          // all the staff member earns, reward included
  std::int64_t appoint_commission_cents = 0;  // the requested-staff reward within it
  bool is_appoint = false;
  bool is_manual = false;
};

// One result per staff member, in the line's order:
// 1. Performance: the line's amount split equally, the cents left over going one each to the
//    first staff members; the cost is split the same way.
// 2. Base: the performance, less the cost share when the rule deducts cost (never below 0).
// 3. Rule part: base × rate, or the fixed amount × quantity.
// 4. Reward (only when `appoint_enabled` and the staff member was requested): base × reward
//    rate, or the reward amount × quantity.
// 5. Rounding, half up, once per staff member: `appoint_commission` = the reward;
//    `commission` = rule part + reward, both exact until this step; a hand-typed commission
//    replaces the rule part: `commission` = typed amount + the rounded reward.
// A staff member without a rule (no job, or no rule for its job) earns 0 (or what was typed).
std::vector<StaffCommission> line_commissions(const Line& line, bool appoint_enabled);

// `total` in `parts` shares whose sizes differ by at most one cent, the larger ones first
// (`allocate` of the money module over equal weights).
std::vector<std::int64_t> split_evenly(std::int64_t total, std::size_t parts);

}  // namespace korva::server::commission
