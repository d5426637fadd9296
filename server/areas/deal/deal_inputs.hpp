#pragma once
// Reads what a deal is priced from, scoped to the caller: the items of the lines, the member
// (chosen or found by mobile) with grade, balance and points, the credited staff with their
// jobs' rules, the store's points rules and payment methods. Submission reads them again
// inside its write transaction.
#include <soci/soci.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "areas/card/card_repo.hpp"
#include "areas/commission/commission_calc.hpp"
#include "areas/coupon/held_coupon_repo.hpp"
#include "areas/deal/deal_pricing.hpp"
#include "areas/deal/deal_request.hpp"
#include "core/scope.hpp"
#include "ledger/card_ledger.hpp"

namespace korva::server::deal {

struct ResolvedMember {
  std::optional<std::int64_t> id{};  // none: a walk-in
  std::string name{};
  std::string mobile{};
  std::string avatar{};
  std::int64_t balance_cents = 0;
};

struct ResolvedLine {
  LineKind kind = LineKind::kProduct;
  std::int64_t product_id = 0;
  std::string name{};
  std::int64_t list_price_cents = 0;
  std::int64_t cost_cents = 0;  // unit cost
  int commission_kind = 1;      // configurable_type of the line's object
  std::int64_t commission_object = 0;
  // 1 a product of the store (stock and sales move), 2 a service of the store (sales move),
  // 0 neither (a card, a top-up, an item of another store's card).
  int goods = 0;
  std::optional<std::int64_t> member_card_id{};  // a card use: the held card and its item
  std::optional<std::int64_t> member_card_item_id{};
  std::vector<commission::StaffOnLine> staff{};
};

// A count a card use moves: a counted item, or (no item) the shared total of a type 2 card.
struct CardUse {
  std::int64_t member_card_id = 0;
  std::optional<std::int64_t> item_id{};
  std::int64_t uses = 0;
};

struct ResolvedDeal {
  PricingInput pricing{};
  ResolvedMember member{};
  std::vector<ResolvedLine> lines{};
  std::optional<std::int64_t> payment_id{};
  std::string payment_name{};
  bool appoint_enabled = false;
  // deal/applyCard with a typed mobile nobody holds: the member is created on submission.
  bool create_member = false;
  std::optional<card::CardRow> card_product{};   // "1": the card product sold
  std::int64_t credit_cents = 0;                 // "2": credited to the balance
  std::vector<ledger::CardItem> top_up_items{};  // "3": the counts issued, with their names
  std::vector<CardUse> card_uses{};              // deal/useCard, in card and item id order
  // The member's coupons usable in this store now, as pricing.coupons (for their names).
  std::vector<coupon::HeldRow> held_coupons{};
  std::string timezone{};  // the store's, for the times the answer shows
};

// Throws not_found("商品不存在" / "会员不存在" / "员工不存在" / "会员卡不存在"),
// refused("优惠券不可用" / "会员卡已过期" / "该项目余次不足" / "积分不足" / …).
ResolvedDeal resolve_deal(soci::session& sql, const StoreScope& store, const DealRequest& request,
                          std::int64_t now);

// The result of line_commissions for every line, as priced.
std::vector<std::vector<commission::StaffCommission>> line_staff(const ResolvedDeal& deal,
                                                                 const DealResult& result);

}  // namespace korva::server::deal
