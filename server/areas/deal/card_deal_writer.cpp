/*
 * Writes the card side of a submitted deal inside the caller's WriteTx, choosing by request kind.
 * A card use takes each listed count through the card ledger. A card sale issues the sold card and
 * links it to the first order line; a stored-value card also credits its charge plus gift and may
 * set the member's grade. A balance top-up credits the balance and records one order_recharges
 * row. A count top-up issues a permanent count card built by counts_card and records one row per
 * item. post_cards returns the balance after a credit, or nullopt when nothing was credited.
 */
#include "areas/deal/card_deal_writer.hpp"

#include <string>

#include "areas/card/card_sale.hpp"
#include "areas/member/member_repo.hpp"
#include "core/api_error.hpp"
#include "ledger/card_ledger.hpp"
#include "ledger/member_ledger.hpp"

namespace korva::server::deal {
namespace {

// Points the order line at the held card; the store_id condition keeps the update inside the
// caller's store.
void link_line(WriteTx& tx, const StoreScope& store, std::int64_t line_id,
               std::int64_t member_card_id) {
  const auto store_id = store.store_id();
  tx.sql() << "UPDATE order_lines SET member_card_id = :card WHERE id = :id AND store_id = :store",
      soci::use(member_card_id, "card"), soci::use(line_id, "id"), soci::use(store_id, "store");
}

// Adds one order_recharges row. A missing product or card is bound with an i_null indicator, so
// the column is written as NULL and not as 0.
void record_recharge(WriteTx& tx, const StoreScope& store, std::int64_t order_id,
                     std::optional<std::int64_t> product_id, const std::string& name,
                     std::int64_t number, std::int64_t amount_cents,
                     std::optional<std::int64_t> member_card_id) {
  const auto store_id = store.store_id();
  // The value_or(0) values are only placeholders for the binding; the indicator on the next line
  // decides whether NULL is written.
  auto product = product_id.value_or(0);
  soci::indicator product_ind = product_id ? soci::i_ok : soci::i_null;
  auto card = member_card_id.value_or(0);
  soci::indicator card_ind = member_card_id ? soci::i_ok : soci::i_null;
  tx.sql() << "INSERT INTO order_recharges (order_id, store_id, product_id, name, number, "
              "amount_cents, member_card_id) VALUES (:order_id, :store, :product, :name, "
              ":number, :amount, :card)",
      soci::use(order_id, "order_id"), soci::use(store_id, "store"),
      soci::use(product, product_ind, "product"), soci::use(name, "name"),
      soci::use(number, "number"), soci::use(amount_cents, "amount"),
      soci::use(card, card_ind, "card");
}

// Each use subtracts its uses from the card or item count with a kConsume movement tied to this
// order.
void use_counts(WriteTx& tx, const StoreScope& store, std::int64_t order_id,
                const OrderWrite& order, std::int64_t now) {
  for (const auto& use : order.deal.card_uses) {  // cards, then items, in id order
    try {
      ledger::move_card_count(
          tx, store, {use.member_card_id, use.item_id},
          {ledger::kConsume, -use.uses, "order", order_id, order.operator_id, "扣卡"}, now);
    } catch (const ApiError& error) {
      if (error.code() == ErrorCode::kRefused) throw refused("该项目余次不足");
      throw;
    }
  }
}

// A count top-up: a permanent count card "充次" whose uses are worth the price over its uses.
ledger::NewCard counts_card(const OrderWrite& order, std::int64_t paid_cents) {
  card::CardFields fields;
  fields.type = card::kCount;
  for (const auto& item : order.deal.top_up_items) {
    fields.items.push_back(card::CardItem{.product_id = item.product_id,
                                          .name = item.name,
                                          .number = item.count,
                                          .number_type = card::kCounted});
  }
  // fields.items is filled from top_up_items in the same order, so values[i] belongs to
  // out.items[i] in the loop below.
  const auto values = card::use_values(fields, paid_cents);
  ledger::NewCard out;
  out.name = "充次";
  out.type = ledger::kCardCount;
  out.valid_type = card::kPermanent;
  out.origin = "order";
  out.price_cents = paid_cents;
  out.items = order.deal.top_up_items;
  for (std::size_t i = 0; i < out.items.size(); ++i) out.items[i].cost_price_cents = values[i];
  return out;
}

}  // namespace

// Kinds that are neither a card use nor a card sale or top-up write nothing here and return
// nullopt.
std::optional<std::int64_t> post_cards(WriteTx& tx, const StoreScope& store, std::int64_t order_id,
                                       const std::vector<std::int64_t>& line_ids,
                                       const OrderWrite& order, std::int64_t now) {
  const auto kind = order.request.kind;
  if (kind == DealKind::kUseCard) {
    use_counts(tx, store, order_id, order, now);
    return std::nullopt;
  }
  if (kind != DealKind::kOpenCard && kind != DealKind::kTopUp && kind != DealKind::kTopUpCounts) {
    return std::nullopt;
  }
  // These kinds require a member id. resolve_member demands one or marks the member for creation,
  // and run_deal creates that member before writing.
  const auto member_id = *order.deal.member.id;
  // Card sales and top-ups are priced as a single line, so the first line's unit price is what the
  // card was sold for.
  const auto paid = order.result.lines.at(0).unit_price_cents;
  // The issue movement carries amount 0; only the card is created, and any money goes through
  // credit.
  const ledger::Movement issue{ledger::kIssue, 0, "order", order_id, order.operator_id, ""};
  std::optional<std::int64_t> balance;
  // Amounts of zero or less are skipped, so balance stays nullopt and the caller reports no new
  // balance.
  const auto credit = [&](std::int64_t cents, const char* remark) {
    if (cents <= 0) return;
    balance = ledger::append_balance(
        tx, store, member_id,
        {ledger::kRecharge, cents, "order", order_id, order.operator_id, remark}, now);
  };

  if (kind == DealKind::kOpenCard) {
    const auto& product = *order.deal.card_product;
    const auto held =
        card::issue_sold_card(tx, store, member_id, product, paid, issue, now, order.timezone);
    link_line(tx, store, line_ids.at(0), held);
    if (product.fields.type == card::kStored) {
      // A stored-value card credits charge plus gift. For example, a charge of 10000 cents and a
      // gift of 2000 credit 12000.
      credit(product.fields.charge_cents + product.fields.gift_cents, "办卡储值");
      // The grade is set only for stored-value cards whose product names a grade.
      if (product.fields.grade_id) {
        member::set_grade(tx.sql(), store.brand(), member_id, *product.fields.grade_id, now);
      }
    }
  } else if (kind == DealKind::kTopUp) {
    credit(order.deal.credit_cents, "充值");
    // A balance top-up records no product and no card, with number 0 and the credited amount.
    record_recharge(tx, store, order_id, std::nullopt, "快捷充值", 0, order.deal.credit_cents,
                    std::nullopt);
  } else {
    const auto held =
        ledger::issue_card(tx, store, member_id, counts_card(order, paid), issue, now);
    link_line(tx, store, line_ids.at(0), held);
    for (const auto& item : order.deal.top_up_items) {
      // Each counted item gets its own row, with amount 0 and the newly issued card.
      record_recharge(tx, store, order_id, item.product_id, item.name, item.count, 0, held);
    }
  }
  return balance;
}

}  // namespace korva::server::deal
