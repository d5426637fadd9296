#pragma once
// Proposed commissions for the staff ticked on one or more lines, answered in the first of
// the shapes the staff dialog accepts: a list of `id`, `commission`, `appoint_commission`
// (and `performance`), one entry per staff member, summed over the lines.
#include <soci/soci.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <vector>

#include "areas/commission/calc_input.hpp"
#include "core/scope.hpp"

namespace korva::server::commission {

struct ProposalLine {
  int kind = 0;  // configurable_type of the line's object
  std::int64_t object_id = 0;
  std::int64_t amount_cents = 0;
  std::int64_t cost_cents = 0;
  std::int64_t quantity = 1;
  std::vector<StaffChoice> staffs{};
};

// Staff ids must be live staff of the store (else 404 "员工不存在").
nlohmann::json propose(soci::session& sql, const StoreScope& store,
                       const std::vector<ProposalLine>& lines);

}  // namespace korva::server::commission
