/*
 * Renders stock documents and journal movements as the JSON the screens read. Every time goes
 * through format_local in the caller's zone, every price through money_json as a number of yuan,
 * and each kind key is paired with its name from the ledger. The detail builds on the list row and
 * adds its lines, while a movement nests its kind, date and operator apart from its product.
 */
#include "areas/stock/stock_json.hpp"

#include "core/local_time.hpp"
#include "core/money.hpp"
#include "ledger/stock_kinds.hpp"

namespace korva::server::stock {

nlohmann::json document_json(const DocumentRow& row, std::string_view timezone) {
  nlohmann::json out = nlohmann::json::object();
  out.emplace("id", row.id);
  out.emplace("order_no", row.order_no);
  out.emplace("type", row.direction);
  out.emplace("sub_type", row.sub_type);
  out.emplace("sub_type_text", ledger::stock_kind_name(row.sub_type));
  out.emplace("date", format_local(row.occurred_at, timezone));
  out.emplace("operator", row.operator_name);
  out.emplace("remark", row.remark);
  out.emplace("created_at", format_local(row.created_at, timezone));
  return out;
}

// The detail repeats every key of the list row and only adds products.
nlohmann::json document_detail_json(const DocumentRow& row,
                                    const std::vector<DocumentLineRow>& lines,
                                    std::string_view timezone) {
  auto out = document_json(row, timezone);
  // Lines keep the order they were given, each with the product's stock after that line.
  nlohmann::json products = nlohmann::json::array();
  for (const auto& line : lines) {
    nlohmann::json item = nlohmann::json::object();
    item.emplace("product_id", line.product_id);
    item.emplace("name", line.name);
    item.emplace("quantity", line.quantity);
    // price_cents 150 is written as the number 1.5, as the detail test expects.
    item.emplace("price", money_json(line.price_cents, Wire::kNumber));
    item.emplace("stock_after", line.stock_after);
    products.push_back(std::move(item));
  }
  out.emplace("products", std::move(products));
  return out;
}

nlohmann::json movement_json(const MovementRow& row, std::string_view timezone) {
  // Kind, date and operator go under transaction; the direction sits at the top as
  // transaction_type.
  nlohmann::json transaction = nlohmann::json::object();
  transaction.emplace("sub_type", row.sub_type);
  transaction.emplace("sub_type_text", ledger::stock_kind_name(row.sub_type));
  transaction.emplace("date", format_local(row.occurred_at, timezone));
  transaction.emplace("operator", row.operator_name);
  nlohmann::json product = nlohmann::json::object();
  // The product id appears twice, at the top level and inside product.
  product.emplace("id", row.product_id);
  product.emplace("name", row.product_name);

  nlohmann::json out = nlohmann::json::object();
  out.emplace("id", row.id);
  out.emplace("order_no", row.order_no);
  out.emplace("transaction_type", row.direction);
  out.emplace("transaction", std::move(transaction));
  out.emplace("quantity", row.quantity);
  out.emplace("price", money_json(row.price_cents, Wire::kNumber));
  out.emplace("stock_after", row.stock_after);
  out.emplace("remark", row.remark);
  out.emplace("product_id", row.product_id);
  out.emplace("product", std::move(product));
  return out;
}

}  // namespace korva::server::stock
