/*
 * Saves one category of the current store from the form. A present id updates that row, otherwise
 * a new row is inserted; either way the answer carries the id.
 */
#include "areas/product/category_repo.hpp"
#include "areas/product/product.hpp"
#include "core/api_error.hpp"

namespace korva::server::product {

nlohmann::json category_form(Ctx& ctx) {
  const auto& in = ctx.in();
  CategoryRow row;
  row.name = in.required_text("name", TextRule{.max_chars = 30, .label = "分类名称"});
  // A left-out sort is stored as 0.
  row.sort =
      in.integer("sort", IntRule{.min = -999'999, .max = 999'999, .label = "排序值"}).value_or(0);
  if (const auto id = in.id("id", "分类")) {
    row.id = *id;
    // update_category reports no matched row for an unknown id or one from another store.
    if (!update_category(ctx.db(), ctx.store(), row, ctx.now())) throw not_found("商品分类不存在");
  } else {
    row.id = insert_category(ctx.db(), ctx.store(), row, ctx.now());
  }
  return {{"id", row.id}};
}

}  // namespace korva::server::product
