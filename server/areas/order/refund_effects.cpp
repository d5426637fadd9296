#include "areas/order/refund_effects.hpp"

#include "ledger/commission_ledger.hpp"
#include "ledger/compensation.hpp"
#include "ledger/stock_kinds.hpp"
#include "ledger/stock_ledger.hpp"

namespace korva::server::order {
namespace {

ledger::Compensation refund(RefundContext& c, std::string remark) {
  return {.kind = ledger::kRefund, .operator_id = c.operator_id, .remark = std::move(remark)};
}

void stock(RefundContext& c) {
  ledger::compensate_stock(c.tx, c.store, c.source,
                           {.sub_type = std::string(ledger::kStockReturn),
                            .occurred_at = c.now,
                            .operator_id = c.operator_id,
                            .remark = "退单"},
                           ledger::StockFloor::kNone, c.now, c.timezone);
}

void sales(RefundContext& c) { ledger::compensate_sales(c.tx, c.store, c.source, c.now); }

// Uses of a card come back; a card the order sold loses its uses again, unless some were
// used since.
void card_counts(RefundContext& c) {
  auto how = refund(c, "退单");
  how.short_message = "会员卡次数已被使用，无法退单";
  ledger::compensate_card_counts(c.tx, c.store, c.source, how, c.now);
}

// A balance payment comes back; a top-up's credit is taken back, unless it was spent since.
void balance(RefundContext& c) {
  auto how = refund(c, "退单");
  how.short_message = "会员余额不足，充值金额已被使用，无法退单";
  ledger::compensate_balance(c.tx, c.store, c.source, how, c.now);
}

// Points spent come back; points earned stay.
void points(RefundContext& c) {
  auto how = refund(c, "退单退回积分");
  how.kinds = {ledger::kConsume};
  ledger::compensate_points(c.tx, c.store, c.source, how, c.now);
}

void totals(RefundContext& c) { ledger::compensate_member_totals(c.tx, c.store, c.source, c.now); }

void commissions(RefundContext& c) {
  ledger::reverse_commissions(c.tx, c.store, c.source.id, c.now);
}

}  // namespace

const std::vector<RefundEffect>& refund_effects() {
  static const std::vector<RefundEffect> effects = {
      {"stock", stock},
      {"sales", sales},
      {"card_counts", card_counts},
      {"balance", balance},
      {"points", points},
      {"member_totals", totals},
      {"commissions", commissions},
  };
  return effects;
}

void reverse_order_effects(RefundContext& context) {
  for (const auto& effect : refund_effects()) effect.apply(context);
}

}  // namespace korva::server::order
