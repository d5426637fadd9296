/*
 * Turns the card-related deal kinds into resolved lines ready for pricing: opening a card, topping
 * up money or counts, spending uses from a held card, and exchanging products for points. Each
 * resolver reads products or held cards within the store scope. It throws not-found, refused or
 * invalid errors on bad input, and appends every line through add_line. resolve_use_card
 * dereferences out.member.id, so the member must be resolved before it runs. resolve_exchange
 * reads out.pricing.member when present.
 */
#include "areas/deal/card_deal_inputs.hpp"

#include <algorithm>
#include <map>
#include <utility>

#include "areas/card/card_sale.hpp"
#include "areas/card/held_card_repo.hpp"
#include "areas/commission/rule_repo.hpp"
#include "core/api_error.hpp"
#include "db/row_reader.hpp"

namespace korva::server::deal {
namespace {

constexpr std::int64_t kTopUpProduct = 2;  // product_id of a top-up line

// Columns of one live product row as read by live_item; throughout this file type 2 is treated as
// a service item.
struct StoreItem {
  int type = 1;
  std::string name;
  std::int64_t price = 0;
  std::int64_t cost = 0;
  bool integral_switch = false;
  std::int64_t integral = 0;
};

// Finds the product only if it belongs to this store and is not soft-deleted; a missing row gives
// nullopt, so each caller picks its own error.
std::optional<StoreItem> live_item(soci::session& sql, const StoreScope& store, std::int64_t id) {
  soci::row row;
  const auto store_id = store.store_id();
  sql << "SELECT type, name, price_cents, cost_price_cents, integral_switch, integral "
         "FROM products WHERE id = :id AND store_id = :store AND deleted_at IS NULL",
      soci::use(id, "id"), soci::use(store_id, "store"), soci::into(row);
  if (!sql.got_data()) return std::nullopt;
  const RowReader r(row);
  // Field order follows the SELECT columns; a nonzero integral_switch means exchange is enabled.
  return StoreItem{static_cast<int>(r.integer(0)),
                   r.text(1),
                   r.integer(2),
                   r.integer(3),
                   r.integer(4) != 0,
                   r.integer(5)};
}

// Keeps each resolved line and its pricing input at the same index in the two vectors; pushing to
// only one of them would misalign them.
void add_line(ResolvedDeal& out, ResolvedLine line, LineInput input) {
  out.lines.push_back(std::move(line));
  out.pricing.lines.push_back(input);
}

}  // namespace

void resolve_apply_card(soci::session& sql, const StoreScope& store, const DealRequest& request,
                        ResolvedDeal& out) {
  // Opening a card yields a single card line at quantity 1 with the card product's list price and
  // the request's card price as the custom price, and keeps the card product for writing; no
  // top-up line follows.
  if (request.kind == DealKind::kOpenCard) {
    auto product = card::find_card(sql, store, request.card_product_id);
    if (!product) throw not_found("会员卡不存在");
    const auto list_price = product->fields.price_cents;
    add_line(out,
             ResolvedLine{.kind = LineKind::kCard,
                          .product_id = product->id,
                          .name = product->fields.name,
                          .list_price_cents = list_price,
                          .commission_kind = commission::kCards,
                          .commission_object = product->id},
             LineInput{.kind = LineKind::kCard,
                       .product_id = product->id,
                       .number = 1,
                       .list_price_cents = list_price,
                       .custom_price_cents = request.card_price_cents});
    out.card_product = std::move(product);
    return;
  }
  // Both top-up kinds end in one quick-payment line whose list price is the amount received; a
  // counts top-up also carries the items to add, while a money top-up carries the credit.
  const bool counts = request.kind == DealKind::kTopUpCounts;
  if (counts) {
    for (const auto& entry : request.top_up_items) {
      const auto item = live_item(sql, store, entry.product_id);
      if (!item) throw not_found("商品不存在");
      // Only service items can be topped up as counts; any other type refuses the whole deal.
      if (item->type != 2) throw refused("充次项目只能是服务项目：" + item->name);
      out.top_up_items.push_back(ledger::CardItem{.product_id = entry.product_id,
                                                  .count = entry.number,
                                                  .number_type = ledger::kItemCounted,
                                                  .name = item->name});
    }
  } else {
    out.credit_cents = request.credit_cents;
  }
  add_line(out,
           ResolvedLine{.kind = LineKind::kTopUp,
                        .product_id = kTopUpProduct,
                        .name = counts ? "快捷充次" : "快捷充值",
                        .list_price_cents = request.received_cents,
                        .commission_kind = commission::kQuickPayments,
                        .commission_object = commission::kQuickPaymentsId},
           LineInput{.kind = LineKind::kTopUp,
                     .product_id = kTopUpProduct,
                     .number = 1,
                     .list_price_cents = request.received_cents});
}

void resolve_use_card(soci::session& sql, const StoreScope& store, const DealRequest& request,
                      std::int64_t now, ResolvedDeal& out) {
  // The card is looked up among this member's held cards, so the id of a card held by someone else
  // is reported as not found.
  const auto held = card::held_cards(sql, store.brand(), *out.member.id);
  const auto found = std::find_if(held.begin(), held.end(), [&](const card::HeldCardRow& c) {
    return c.id == request.member_card_id;
  });
  if (found == held.end()) throw not_found("会员卡不存在");
  const auto& used = *found;
  if (used.type == card::kStored) throw refused("储值卡请用余额结账");
  // A limited card with no end date never expires here, and the card is refused only when now is
  // strictly after the end.
  if (used.valid_type == card::kLimited && used.valid_until && now > *used.valid_until) {
    throw refused("会员卡已过期");
  }
  // Uses per count, summed over the lines, checked against what is left.
  std::map<std::pair<std::int64_t, std::int64_t>, std::int64_t> uses;  // (card, item or 0)
  // Each line must name an item the card contains, and it is priced at that item's cost price on
  // the card rather than the shelf price.
  for (const auto& line : request.lines) {
    const auto item =
        std::find_if(used.items.begin(), used.items.end(),
                     [&](const card::HeldItemRow& i) { return i.product_id == line.product_id; });
    if (item == used.items.end()) throw refused("该卡不包含此项目");
    ResolvedLine resolved{.kind = LineKind::kCardUse,
                          .product_id = line.product_id,
                          .name = item->name,
                          .list_price_cents = item->cost_price_cents,
                          .member_card_id = used.id,
                          .member_card_item_id = item->id};
    // If the product is no longer live in the store, the line still counts with commission kind 2
    // and no cost, keeping the card item's name.
    if (const auto own = live_item(sql, store, line.product_id)) {
      resolved.goods = own->type == 2 ? 2 : 1;
      resolved.cost_cents = own->cost;
      resolved.commission_kind = own->type == 2 ? 2 : 1;
      if (resolved.name.empty()) resolved.name = own->name;
    } else {
      resolved.commission_kind = 2;
    }
    resolved.commission_object = line.product_id;
    // Universal cards draw from the card's own balance under item key 0, at per_use times the
    // quantity, with a per_use below 1 counted as 1; for example, three lines of 2 at per_use 5
    // use 30. Other cards draw from the item, and unlimited items are not counted.
    if (used.type == card::kUniversal) {
      uses[{used.id, 0}] += line.number * std::max<std::int64_t>(item->per_use, 1);
    } else if (item->number_type != card::kUnlimited) {
      uses[{used.id, item->id}] += line.number;
    }
    add_line(out, std::move(resolved),
             LineInput{.kind = LineKind::kCardUse,
                       .product_id = line.product_id,
                       .number = line.number,
                       .list_price_cents = item->cost_price_cents});
  }
  // Uses are checked once per key after summing, so two lines of the same item must fit together
  // within what is left; key 0 is checked against the card's current_number.
  for (const auto& [count, amount] : uses) {
    const auto item_id = count.second;
    std::int64_t left = used.current_number;
    if (item_id != 0) {
      left = std::find_if(used.items.begin(), used.items.end(), [&](const card::HeldItemRow& i) {
               return i.id == item_id;
             })->current_number;
    }
    if (amount > left) throw refused("该项目余次不足");
    out.card_uses.push_back(
        CardUse{.member_card_id = count.first,
                .item_id = item_id == 0 ? std::nullopt : std::optional<std::int64_t>(item_id),
                .uses = amount});
  }
}

void resolve_exchange(soci::session& sql, const StoreScope& store, const DealRequest& request,
                      ResolvedDeal& out) {
  // Each line must be a live product with exchange switched on and a point price from 0 to
  // kMaxPointsEach; the line carries points each instead of money.
  for (const auto& line : request.lines) {
    const auto item = live_item(sql, store, line.product_id);
    if (!item) throw not_found("商品不存在");
    if (!item->integral_switch) throw refused("该商品不可积分兑换：" + item->name);
    if (item->integral < 0 || item->integral > kMaxPointsEach) throw invalid("兑换积分超出范围");
    add_line(out,
             ResolvedLine{.kind = LineKind::kExchange,
                          .product_id = line.product_id,
                          .name = item->name,
                          .list_price_cents = item->price,
                          .cost_cents = item->cost,
                          .commission_kind = item->type == 2 ? 2 : 1,
                          .commission_object = line.product_id,
                          .goods = item->type == 2 ? 2 : 1},
             LineInput{.kind = LineKind::kExchange,
                       .product_id = line.product_id,
                       .number = line.number,
                       .points_each = item->integral});
  }
  // Points are summed over every pricing line already in out, not only the ones added here; a deal
  // without a member holds 0 points, so any positive need is refused.
  std::int64_t need = 0;
  for (const auto& line : out.pricing.lines) need += line.points_each * line.number;
  const auto held = out.pricing.member ? out.pricing.member->points : 0;
  if (need > held) throw refused("积分不足");
}

}  // namespace korva::server::deal
