#pragma once
// What a refund takes back, effect by effect. Each effect compensates the movements its
// ledger recorded under the order ("order" + id) through the ledger's compensating writers,
// so any kind of deal that writes through the ledgers is refunded without knowing its kind: a
// sale's stock and sales counts, a card use's counts, a balance payment or a top-up's credit,
// points spent, the member's totals, the staff's commissions. Points earned stay with the
// member. The effects run in the deal's own order (goods, cards, member, commissions), inside
// the refund's transaction after the order's refund mark; one refusal undoes all of them.
// The coupon the order used is given back (coupons are not a ledger figure: the held coupon's
// status and order are its record).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/scope.hpp"
#include "db/database.hpp"
#include "ledger/movement.hpp"

namespace korva::server::order {

struct RefundContext {
  WriteTx& tx;
  const StoreScope& store;
  ledger::Source source;  // {"order", id}
  std::int64_t operator_id = 0;
  std::int64_t now = 0;
  std::string timezone{};
};

struct RefundEffect {
  std::string name;  // for logs and tests: "stock", "balance", …
  std::function<void(RefundContext&)> apply;
};

// Every effect, in the order a refund applies them. A new kind of effect adds its entry here.
const std::vector<RefundEffect>& refund_effects();

// Applies every effect of `refund_effects()`.
void reverse_order_effects(RefundContext& context);

}  // namespace korva::server::order
