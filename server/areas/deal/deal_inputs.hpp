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

#include "areas/commission/commission_calc.hpp"
#include "areas/deal/deal_pricing.hpp"
#include "areas/deal/deal_request.hpp"
#include "core/scope.hpp"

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
  std::vector<commission::StaffOnLine> staff{};
};

struct ResolvedDeal {
  PricingInput pricing{};
  ResolvedMember member{};
  std::vector<ResolvedLine> lines{};
  std::optional<std::int64_t> payment_id{};
  std::string payment_name{};
  bool appoint_enabled = false;
};

// Throws not_found("商品不存在" / "会员不存在" / "员工不存在"), refused("优惠券不可用").
ResolvedDeal resolve_deal(soci::session& sql, const StoreScope& store, const DealRequest& request,
                          std::int64_t now);

// The result of line_commissions for every line, as priced.
std::vector<std::vector<commission::StaffCommission>> line_staff(const ResolvedDeal& deal,
                                                                 const DealResult& result);

}  // namespace korva::server::deal
