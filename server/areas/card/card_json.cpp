/*
 * Builds the JSON object the interface reads for one card product from a CardRow. Amounts are
 * turned from cents into yuan, the type gets its display name, each item carries its catalogue
 * name, and the creation time is formatted in the given time zone. Every key is written for every
 * type, so a field the type does not use shows its stored default.
 */
#include "areas/card/card_json.hpp"

#include "core/local_time.hpp"
#include "core/money.hpp"

namespace korva::server::card {
namespace {

nlohmann::json item_json(const CardItem& item) {
  nlohmann::json out = nlohmann::json::object();
  // Each item carries its product id under both `id` and `product_id`; read_item in the form input
  // accepts either key.
  out.emplace("id", item.product_id);
  out.emplace("product_id", item.product_id);
  out.emplace("name", item.name);
  out.emplace("number", item.number);
  out.emplace("number_type", item.number_type);
  return out;
}

}  // namespace

nlohmann::json card_json(const CardRow& row, std::string_view timezone) {
  const auto& f = row.fields;
  nlohmann::json out = nlohmann::json::object();
  out.emplace("id", row.id);
  out.emplace("type", f.type);
  out.emplace("type_name", type_name(f.type));
  out.emplace("name", f.name);
  out.emplace("price", yuan(f.price_cents));
  nlohmann::json items = nlohmann::json::array();
  for (const auto& item : f.items) items.push_back(item_json(item));
  out.emplace("products", std::move(items));
  out.emplace("products_count", f.products_count);
  out.emplace("charge_money", yuan(f.charge_cents));
  out.emplace("gift_money", yuan(f.gift_cents));
  // A missing grade, whether none was chosen or it was dropped by the repository's join, is
  // written as JSON null rather than 0.
  out.emplace("grade_id", f.grade_id ? nlohmann::json(*f.grade_id) : nlohmann::json(nullptr));
  out.emplace("valid_type", f.valid_type);
  out.emplace("valid_days", f.valid_days);
  out.emplace("remark", f.remark);
  out.emplace("sort", f.sort);
  out.emplace("sales_count", row.sales_count);
  // The value a stored-value card brings: the amount credited plus the bonus.
  out.emplace("total_money", yuan(f.type == kStored ? f.charge_cents + f.gift_cents : 0));
  out.emplace("created_at", format_local(row.created_at, timezone));
  return out;
}

}  // namespace korva::server::card
