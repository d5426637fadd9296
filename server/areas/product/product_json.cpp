/*
 * Turns catalogue rows into the JSON the interface reads: a product record, a category and a unit.
 * Money leaves as numbers through money_json, and switches leave as 1 or 0.
 */
#include "areas/product/product_json.hpp"

#include "core/money.hpp"

namespace korva::server::product {

// Built key by key: an initializer list would first build a two-element array per key, and
// a page of records is the hot path of the catalogue.
nlohmann::json product_json(const ProductRow& row) {
  const auto& f = row.fields;
  nlohmann::json out = nlohmann::json::object();
  out.emplace("id", row.id);
  out.emplace("type", f.type);
  out.emplace("name", f.name);
  out.emplace("bar_code", f.bar_code);
  // With a category the record carries its id and a nested {id, name}; without one, both keys are
  // null rather than left out.
  if (f.category_id) {
    out.emplace("category_id", *f.category_id);
    nlohmann::json category = nlohmann::json::object();
    category.emplace("id", *f.category_id);
    category.emplace("name", row.category_name);
    out.emplace("category", std::move(category));
  } else {
    out.emplace("category_id", nullptr);
    out.emplace("category", nullptr);
  }
  out.emplace("subtitle", f.subtitle);
  out.emplace("images", f.images);
  // cover is the first image, or "" when there are none; description repeats the subtitle.
  out.emplace("cover", f.images.empty() ? std::string() : f.images.front());
  out.emplace("description", f.subtitle);
  out.emplace("unit", f.unit);
  out.emplace("price", money_json(f.price_cents, Wire::kNumber));
  out.emplace("member_price", money_json(f.member_price_cents, Wire::kNumber));
  out.emplace("cost_price", money_json(f.cost_price_cents, Wire::kNumber));
  out.emplace("original_price", money_json(f.original_price_cents, Wire::kNumber));
  out.emplace("remark", f.remark);
  out.emplace("content", f.content);
  // stock, stock_warn and sales_count come from the row, not from the form fields.
  out.emplace("stock", row.stock);
  out.emplace("stock_warn", row.stock_warn);
  out.emplace("online", f.online ? 1 : 0);
  out.emplace("integral_switch", f.integral_switch ? 1 : 0);
  out.emplace("integral", f.integral);
  out.emplace("sales_count", row.sales_count);
  return out;
}

nlohmann::json category_json(const CategoryRow& row) {
  return {{"id", row.id}, {"name", row.name}, {"sort", row.sort}};
}

nlohmann::json unit_json(const UnitRow& row) { return {{"id", row.id}, {"name", row.name}}; }

}  // namespace korva::server::product
