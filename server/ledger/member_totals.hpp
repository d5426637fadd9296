#pragma once
// A member's totals: topped up, spent, number of purchases, first and last purchase. They
// move only here, each change one row of member_total_movements under its source, in the
// caller's transaction, so a refund takes back exactly what its order added. The first and
// last purchase times stay when a source is reversed (the visit happened).
#include <cstdint>
#include <optional>
#include <string>

#include "core/scope.hpp"
#include "db/database.hpp"
#include "ledger/movement.hpp"

namespace korva::server::ledger {

struct TotalsMove {
  std::int64_t recharge_cents = 0;  // signed
  std::int64_t consume_cents = 0;
  std::int64_t consume_times = 0;
  std::int64_t occurred_at = 0;  // a purchase (consume_times > 0) sets first/last with it
  std::string source_type{};
  std::optional<std::int64_t> source_id{};
};

// Throws not_found("会员不存在") for a member outside the brand, refused("会员累计数据不足")
// when a total would drop below zero.
void add_member_totals(WriteTx& tx, const StoreScope& store, std::int64_t member_id,
                       const TotalsMove& move, std::int64_t now);

// Takes back what every movement under `source` added (members in id order).
void reverse_member_totals(WriteTx& tx, const StoreScope& store, const Source& source,
                           std::int64_t now);

}  // namespace korva::server::ledger
