/*
 * Turns a hand-made document into one ledger posting. Its lines are copied into a stock entry,
 * then one write transaction checks the products and posts the entry with the zero floor before
 * committing.
 */
#include "areas/stock/post_document.hpp"

#include "areas/stock/document_input.hpp"
#include "areas/stock/stock_repo.hpp"
#include "db/database.hpp"
#include "ledger/stock_ledger.hpp"

namespace korva::server::stock {

nlohmann::json post_document(Ctx& ctx, ledger::Direction direction) {
  const auto& zone = ctx.caller().timezone();
  const auto input = read_document(ctx.in(), direction, zone);
  const auto store = ctx.store();

  ledger::StockEntry entry;
  entry.direction = direction;
  entry.sub_type = input.sub_type;
  // A document without a date is dated at the moment of posting.
  entry.occurred_at = input.occurred_at.value_or(ctx.now());
  entry.operator_id = ctx.caller().account_id();
  entry.remark = input.remark;
  entry.costing = direction == ledger::Direction::kIn ? ledger::Costing::kMovingAverage
                                                      : ledger::Costing::kKeep;
  // ids keeps one entry per line, duplicates included; the check removes them, while each line
  // still posts on its own.
  std::vector<std::int64_t> ids;
  for (const auto& line : input.lines) {
    entry.lines.push_back({.product_id = line.product_id,
                           .quantity = line.quantity,
                           .price_cents = line.price_cents});
    ids.push_back(line.product_id);
  }

  auto& sql = ctx.db();
  WriteTx tx(sql, ctx.dialect());
  check_stock_products(tx.sql(), store, ids);
  const auto posted =
      ledger::post_stock(tx, store, entry, ledger::StockFloor::kZero, ctx.now(), zone);
  // The commit is reached only when both the check and the post return; a throw from either leaves
  // the transaction uncommitted.
  tx.commit();
  return {{"id", posted.document_id}, {"order_no", posted.order_no}};
}

}  // namespace korva::server::stock
