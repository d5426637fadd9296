#pragma once
// Writes a priced deal as an order: the order row, its lines, stock and sales movements,
// card uses, issued cards and credits (card_deal_writer.hpp), the member's balance, points
// and totals, the staff's commissions and, last, the order
// number. Everything goes through the ledger writers inside the caller's transaction, so the
// order and its ledger rows are committed together or not at all.
#include <cstdint>
#include <string>
#include <vector>

#include "areas/commission/commission_calc.hpp"
#include "areas/deal/deal_inputs.hpp"
#include "areas/deal/deal_request.hpp"
#include "core/scope.hpp"
#include "db/database.hpp"

namespace korva::server::deal {

struct WrittenOrder {
  std::int64_t order_id = 0;
  std::string order_number{};
  std::int64_t balance_after_cents = 0;  // the member's balance after the order
};

struct OrderWrite {
  const DealRequest& request;
  const ResolvedDeal& deal;
  const DealResult& result;
  const std::vector<std::vector<commission::StaffCommission>>& staff;
  std::int64_t operator_id = 0;
  std::string timezone{};
};

// Throws refused with the ledger's message when a figure would drop below zero ("会员余额不足",
// "会员积分不足", "积分不足", "该项目余次不足", "库存不足：名称 当前库存 N") and
// refused("今日订单已达 9999 笔上限，请明天再开单").
WrittenOrder write_order(WriteTx& tx, const StoreScope& store, const OrderWrite& order,
                         std::int64_t now);

// "YYMMDD" + a 4-digit daily sequence of the store, in its time zone.
std::string next_order_number(WriteTx& tx, const StoreScope& store, std::int64_t now,
                              const std::string& timezone);

}  // namespace korva::server::deal
