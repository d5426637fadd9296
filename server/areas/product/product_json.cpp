#include "areas/product/product_json.hpp"

#include "core/money.hpp"

namespace korva::server::product {

nlohmann::json product_json(const ProductRow& row) {
  const auto& f = row.fields;
  nlohmann::json category_id = nullptr;
  nlohmann::json category = nullptr;
  if (f.category_id) {
    category_id = *f.category_id;
    category = {{"id", *f.category_id}, {"name", row.category_name}};
  }
  return {{"id", row.id},
          {"type", f.type},
          {"name", f.name},
          {"bar_code", f.bar_code},
          {"category_id", category_id},
          {"category", category},
          {"subtitle", f.subtitle},
          {"images", f.images},
          {"cover", f.images.empty() ? std::string() : f.images.front()},
          {"description", f.subtitle},
          {"unit", f.unit},
          {"price", yuan(f.price_cents)},
          {"member_price", yuan(f.member_price_cents)},
          {"cost_price", yuan(f.cost_price_cents)},
          {"original_price", yuan(f.original_price_cents)},
          {"remark", f.remark},
          {"content", f.content},
          {"stock", row.stock},
          {"stock_warn", row.stock_warn},
          {"online", f.online ? 1 : 0},
          {"integral_switch", f.integral_switch ? 1 : 0},
          {"integral", f.integral},
          {"sales_count", row.sales_count}};
}

nlohmann::json category_json(const CategoryRow& row) {
  return {{"id", row.id}, {"name", row.name}, {"sort", row.sort}};
}

nlohmann::json unit_json(const UnitRow& row) { return {{"id", row.id}, {"name", row.name}}; }

}  // namespace korva::server::product
