#pragma once
// What the card deals are priced from: the card product sold or the top-up (deal/applyCard),
// the held card and its items used (deal/useCard), the product exchanged for points
// (deal/exchangeIntegral). Called by resolve_deal, inside the submission's transaction when
// submitted, so the counts, validity and points checked here are the ones written.
#include <soci/soci.h>

#include <cstdint>

#include "areas/deal/deal_inputs.hpp"
#include "areas/deal/deal_request.hpp"
#include "core/scope.hpp"

namespace korva::server::deal {

// Throws not_found("会员卡不存在" / "商品不存在"), refused("充次项目只能是服务项目：名称").
void resolve_apply_card(soci::session& sql, const StoreScope& store, const DealRequest& request,
                        ResolvedDeal& out);

// Throws not_found("会员卡不存在"), refused("会员卡已过期" / "该项目余次不足" /
// "储值卡请用余额结账" / "该卡不包含此项目").
void resolve_use_card(soci::session& sql, const StoreScope& store, const DealRequest& request,
                      std::int64_t now, ResolvedDeal& out);

// Throws not_found("商品不存在"), refused("该商品不可积分兑换" / "积分不足").
void resolve_exchange(soci::session& sql, const StoreScope& store, const DealRequest& request,
                      ResolvedDeal& out);

}  // namespace korva::server::deal
