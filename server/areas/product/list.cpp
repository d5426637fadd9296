/*
 * Answers one page of the current store's catalogue in the paging JSON shape, each row as product
 * JSON. The page is narrowed by the optional type, category, points switch and search words.
 */
#include "areas/product/product.hpp"
#include "areas/product/product_json.hpp"
#include "areas/product/product_repo.hpp"
#include "core/paging.hpp"

namespace korva::server::product {

nlohmann::json list(Ctx& ctx) {
  const auto& in = ctx.in();
  ProductFilter filter;
  const auto paging = read_paging(in);
  filter.page = paging.page;
  filter.page_size = paging.size;
  if (const auto type =
          in.integer("type", IntRule{.min = kTypeProduct, .max = kTypeService, .label = "类型"})) {
    filter.type = static_cast<int>(*type);
  }
  filter.category_id =
      in.integer("category_id", IntRule{.min = kUncategorised, .label = "分类"}).value_or(0);
  filter.only_integral = in.flag("integral_switch").value_or(false);
  // The stored-value screen of the cashier sends its search text as `name`.
  const TextRule words{.max_chars = 50, .label = "搜索内容"};
  filter.words = in.text("words", words).value_or("");
  // `words` wins when both are sent; `name` is read only when `words` is missing or empty.
  if (filter.words.empty()) filter.words = in.text("name", words).value_or("");

  const auto page = list_products(ctx.services.db, ctx.db(), ctx.store(), filter);
  return page_json(paging, page.total, page.rows,
                   [](const auto& row) { return product_json(row); });
}

}  // namespace korva::server::product
