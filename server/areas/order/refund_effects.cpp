#include "areas/order/refund_effects.hpp"

#include <vector>

#include "areas/coupon/held_coupon_repo.hpp"
#include "core/api_error.hpp"
#include "db/row_reader.hpp"
#include "ledger/commission_ledger.hpp"
#include "ledger/compensation.hpp"
#include "ledger/stock_kinds.hpp"
#include "ledger/stock_ledger.hpp"

namespace korva::server::order {
namespace {

ledger::Compensation refund_compensation(RefundContext& c, std::string remark) {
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

// A card the order sold (a card opening, a count top-up's "充次" card) is withdrawn: it ends
// now, so nothing can be used from it any more. Refused while a live order of another sale
// used it. Its counts come back through card_counts below.
void sold_cards(RefundContext& c) {
  auto& sql = c.tx.sql();
  long long order_id = c.source.id;
  long long store_id = c.store.store_id();
  long long brand_id = c.store.brand_id();
  long long at = c.now;
  std::vector<long long> cards;
  {
    soci::rowset<soci::row> rows =
        (sql.prepare << "SELECT DISTINCT member_card_id FROM order_lines WHERE order_id = :id AND "
                        "store_id = :store AND type IN (1, 2) AND member_card_id IS NOT NULL "
                        "ORDER BY member_card_id",
         soci::use(order_id, "id"), soci::use(store_id, "store"));
    for (const auto& raw : rows) cards.push_back(RowReader(raw).integer(0));
  }
  for (auto card : cards) {
    long long used = 0;
    sql << "SELECT COUNT(*) FROM order_lines l JOIN orders o ON o.id = l.order_id WHERE "
           "l.member_card_id = :card AND l.order_id <> :id AND o.refunded_at IS NULL",
        soci::use(card, "card"), soci::use(order_id, "id"), soci::into(used);
    if (used > 0) throw refused("会员卡已使用，无法退单");
    long long ended = at - 1;
    sql << "UPDATE member_cards SET valid_type = 2, valid_until = :ended, updated_at = :now "
           "WHERE id = :card AND brand_id = :brand",
        soci::use(ended, "ended"), soci::use(at, "now"), soci::use(card, "card"),
        soci::use(brand_id, "brand");
  }
}

// Uses of a card come back; a card the order sold loses its uses again, unless some were
// used since.
void card_counts(RefundContext& c) {
  auto how = refund_compensation(c, "退单");
  how.short_message = "会员卡次数已被使用，无法退单";
  ledger::compensate_card_counts(c.tx, c.store, c.source, how, c.now);
}

// A balance payment comes back; a top-up's credit is taken back, unless it was spent since.
void balance(RefundContext& c) {
  auto how = refund_compensation(c, "退单");
  how.short_message = "会员余额不足，充值金额已被使用，无法退单";
  ledger::compensate_balance(c.tx, c.store, c.source, how, c.now);
}

// Points spent come back; points earned stay.
void points(RefundContext& c) {
  auto how = refund_compensation(c, "退单退回积分");
  how.kinds = {ledger::kConsume};
  ledger::compensate_points(c.tx, c.store, c.source, how, c.now);
}

void totals(RefundContext& c) { ledger::compensate_member_totals(c.tx, c.store, c.source, c.now); }

// The coupon the order used is unused again; one whose validity ended meanwhile reads as
// expired.
void coupons(RefundContext& c) { coupon::give_back(c.tx, c.store, c.source.id); }

void commissions(RefundContext& c) {
  ledger::reverse_commissions(c.tx, c.store, c.source.id, c.now);
}

}  // namespace

const std::vector<RefundEffect>& refund_effects() {
  static const std::vector<RefundEffect> effects = {
      {"stock", stock},
      {"sales", sales},
      {"sold_cards", sold_cards},
      {"card_counts", card_counts},
      {"balance", balance},
      {"points", points},
      {"member_totals", totals},
      {"coupons", coupons},
      {"commissions", commissions},
  };
  return effects;
}

void reverse_order_effects(RefundContext& context) {
  for (const auto& effect : refund_effects()) effect.apply(context);
}

}  // namespace korva::server::order
