#pragma once
// Compensating writers: take back what a source (an order) moved, movement by movement. Each
// original movement of the source gets one row of the opposite amount under the same source,
// whose `reverses_id` names the original; a unique index on `reverses_id` lets a movement be
// compensated at most once, and a second call finds nothing left to compensate. The figure
// moves with the same conditional update as the ledger's own writers (never below zero), in
// the caller's transaction. Compensations of one source leave it netting to zero for the
// kinds compensated; `kinds` chooses which movements a refund takes back (points earned by a
// purchase stay with the member).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/scope.hpp"
#include "db/database.hpp"
#include "ledger/movement.hpp"
#include "ledger/stock_ledger.hpp"

namespace korva::server::ledger {

struct Compensation {
  std::vector<std::string> kinds{};  // kinds of the source's movements to take back; empty: all
  std::string kind = kRefund;        // kind of the compensating rows
  std::optional<std::int64_t> operator_id{};
  std::string remark{};
  // Refusal when a figure would drop below zero (what was credited has been spent since);
  // empty: the ledger's own ("会员余额不足", "卡项次数不足", …).
  std::string short_message{};
};

// Each answers the signed total it moved (0 when nothing was left to compensate).
std::int64_t compensate_balance(WriteTx& tx, const StoreScope& store, const Source& source,
                                const Compensation& how, std::int64_t now);
std::int64_t compensate_points(WriteTx& tx, const StoreScope& store, const Source& source,
                               const Compensation& how, std::int64_t now);
std::int64_t compensate_card_counts(WriteTx& tx, const StoreScope& store, const Source& source,
                                    const Compensation& how, std::int64_t now);
// Totals and sales counts: every movement of the source (their rows carry no kind).
std::int64_t compensate_member_totals(WriteTx& tx, const StoreScope& store, const Source& source,
                                      std::int64_t now);
std::int64_t compensate_sales(WriteTx& tx, const StoreScope& store, const Source& source,
                              std::int64_t now);
// Stock: one document per direction needed (outbound movements come back in as
// `reversal.sub_type`, inbound ones go out), each line pointing at its original movement.
std::vector<PostedStock> compensate_stock(WriteTx& tx, const StoreScope& store,
                                          const Source& source, const StockReversal& reversal,
                                          StockFloor floor, std::int64_t now,
                                          std::string_view timezone);

}  // namespace korva::server::ledger
