/*
 * Gives the stock screens the sell_below_zero switch: detail answers it as 1 or 0, and the form
 * writes it in its own transaction.
 */
#include "areas/stock/sales_rule.hpp"
#include "areas/stock/stock.hpp"
#include "db/database.hpp"

namespace korva::server::stock {

nlohmann::json setting_detail(Ctx& ctx) {
  return {{"sell_below_zero", sells_below_zero(ctx.db(), ctx.store()) ? 1 : 0}};
}

nlohmann::json setting_form(Ctx& ctx) {
  // A request without the key switches selling below zero off.
  const bool allowed = ctx.in().flag("sell_below_zero").value_or(false);
  WriteTx tx(ctx.db(), ctx.dialect());
  set_sells_below_zero(tx.sql(), ctx.store(), allowed, ctx.now());
  tx.commit();
  return nullptr;
}

}  // namespace korva::server::stock
