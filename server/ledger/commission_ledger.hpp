#pragma once
// What staff earned: one row of commission_records per order line and credited staff member.
// Deal submission is the only writer of earnings (kind "deal"), a refund the only writer of
// reversals (kind "refund": the same figures negated, once per line and staff member, which
// a unique index keeps even for two refunds at the same moment). Both write inside the
// caller's transaction, with the rest of the order.
#include <cstdint>
#include <vector>

#include "areas/commission/commission_calc.hpp"
#include "core/scope.hpp"
#include "db/database.hpp"

namespace korva::server::ledger {

struct LineEarnings {
  std::int64_t order_line_id = 0;
  int kind = 0;  // configurable_type of the line's object
  std::int64_t object_id = 0;
  std::vector<commission::StaffCommission> staff{};  // line_commissions() of the line as sold
};

void record_commissions(WriteTx& tx, const StoreScope& store, std::int64_t order_id,
                        const std::vector<LineEarnings>& lines, std::int64_t now);

// Reverses every earning of the order not reversed yet; answers how many rows it wrote
// (0 when the order was reversed already, earned nothing, or is another store's).
std::int64_t reverse_commissions(WriteTx& tx, const StoreScope& store, std::int64_t order_id,
                                 std::int64_t now);

}  // namespace korva::server::ledger
