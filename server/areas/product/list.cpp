#include "areas/product/product.hpp"
#include "areas/product/product_json.hpp"
#include "areas/product/product_repo.hpp"

namespace korva::server::product {

nlohmann::json list(Ctx& ctx) {
  const auto& in = ctx.in();
  ProductFilter filter;
  filter.page =
      in.integer("page", IntRule{.min = 1, .max = 1'000'000, .label = "页码"}).value_or(1);
  filter.page_size =
      in.integer("pageSize", IntRule{.min = 1, .max = 1000, .label = "每页条数"}).value_or(10);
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
  if (filter.words.empty()) filter.words = in.text("name", words).value_or("");

  const auto page = list_products(ctx.services.db, ctx.db(), ctx.store(), filter);
  nlohmann::json rows = nlohmann::json::array();
  rows.get_ref<nlohmann::json::array_t&>().reserve(page.rows.size());
  for (const auto& row : page.rows) rows.push_back(product_json(row));
  nlohmann::json out = nlohmann::json::object();
  out.emplace("list", std::move(rows));
  out.emplace("total", page.total);
  out.emplace("page", filter.page);
  return out;
}

}  // namespace korva::server::product
