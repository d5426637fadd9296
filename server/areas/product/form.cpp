#include "areas/product/category_repo.hpp"
#include "areas/product/product.hpp"
#include "areas/product/product_form_input.hpp"
#include "areas/product/product_repo.hpp"
#include "core/api_error.hpp"
#include "db/database.hpp"
#include "ledger/stock_ledger.hpp"

namespace korva::server::product {
namespace {

constexpr std::int64_t kStockLimit = 999'999'999;
constexpr const char* kAdjustRemark = "修改商品资料时调整库存";

using ledger::Direction;
using ledger::kStockInit;
using ledger::kStockOtherIn;
using ledger::kStockOtherOut;

// Moves the item's stock to `target` through the ledger: an inbound or outbound movement
// for the difference, none when there is none. The target is what the user typed, so no floor.
void set_stock(Ctx& ctx, WriteTx& tx, std::int64_t id, std::int64_t target, std::string_view sub_in,
               std::string_view sub_out, const ProductFields& f) {
  const auto current = product_stock(ctx.db(), ctx.store(), id).value_or(0);
  const std::int64_t difference = target - current;
  if (difference == 0) return;
  ledger::StockEntry entry;
  entry.direction = difference > 0 ? Direction::kIn : Direction::kOut;
  entry.sub_type = std::string(difference > 0 ? sub_in : sub_out);
  entry.occurred_at = ctx.now();
  entry.operator_id = ctx.caller().account_id();
  entry.remark = sub_in == kStockInit ? "" : kAdjustRemark;
  entry.source_type = "product";
  entry.source_id = id;
  entry.lines.push_back({.product_id = id,
                         .quantity = difference > 0 ? difference : -difference,
                         .price_cents = f.cost_price_cents});
  ledger::post_stock(tx, ctx.store(), entry, ledger::StockFloor::kNone, ctx.now(),
                     ctx.caller().timezone());
}

}  // namespace

// Saves the whole record. The stock typed into it (products only) reaches the item through a
// ledger movement for the difference, in the same transaction as the record.
nlohmann::json form(Ctx& ctx) {
  const auto& in = ctx.in();
  const auto id = in.id("id", "商品");
  const auto fields = read_product_form(in);
  const auto stock =
      in.integer("stock", IntRule{.min = -kStockLimit, .max = kStockLimit, .label = "库存"})
          .value_or(0);
  if (!id && stock < 0) throw invalid("初始化库存不能小于 0");

  auto& sql = ctx.db();
  const auto store = ctx.store();
  WriteTx tx(sql, ctx.dialect());
  if (fields.category_id && !category_exists(sql, store, *fields.category_id))
    throw not_found("商品分类不存在");
  std::int64_t saved = 0;
  if (id) {
    if (!update_product(tx, store, *id, fields, ctx.now())) throw not_found("商品不存在");
    saved = *id;
    // A service keeps no stock: the form has no stock field for it.
    if (fields.type == kTypeProduct)
      set_stock(ctx, tx, saved, stock, kStockOtherIn, kStockOtherOut, fields);
  } else {
    saved = insert_product(sql, store, fields, ctx.now());
    if (fields.type == kTypeProduct)
      set_stock(ctx, tx, saved, stock, kStockInit, kStockOtherOut, fields);
  }
  tx.commit();
  return {{"id", saved}};
}

}  // namespace korva::server::product
