#pragma once
// What staff earned: one row per order line and credited staff member. Deal submission is
// the only writer of earnings (kind "deal"), a refund the only writer of reversals (kind
// "refund": the same figures negated, once per line and staff member). Both run inside the
// caller's write transaction, with the rest of the order.
#include <soci/soci.h>

#include <cstdint>
#include <vector>

#include "areas/commission/commission_calc.hpp"
#include "core/scope.hpp"

namespace korva::server::commission {

struct LineEarnings {
  std::int64_t order_id = 0;
  std::int64_t order_line_id = 0;
  int kind = 0;  // configurable_type of the line's object
  std::int64_t object_id = 0;
  std::vector<StaffCommission> staff{};  // line_commissions() of the line as submitted
};

void record_earnings(soci::session& sql, const StoreScope& store,
                     const std::vector<LineEarnings>& lines, std::int64_t now);

// Reverses every earning of the order not reversed yet; answers how many rows it wrote
// (0 when the order was reversed already or earned nothing).
std::int64_t reverse_order_earnings(soci::session& sql, const StoreScope& store,
                                    std::int64_t order_id, std::int64_t now);

}  // namespace korva::server::commission
