#include "areas/stock/paging.hpp"
#include "areas/stock/stock.hpp"
#include "areas/stock/stock_json.hpp"
#include "areas/stock/stock_repo.hpp"

namespace korva::server::stock {

// The movement journal newest first: of one product (`product_id`), or of the products whose
// name or barcode holds `words`, or of the whole store; by direction.
nlohmann::json history(Ctx& ctx) {
  const auto& in = ctx.in();
  HistoryFilter filter;
  filter.product_id = in.id("product_id", "商品");
  filter.words = in.text("words", TextRule{.max_chars = 50, .label = "搜索内容"}).value_or("");
  filter.direction = read_direction(in, "type");
  filter.page = read_page(in);
  filter.page_size = read_page_size(in);
  const auto page = list_movements(ctx.services.db, ctx.db(), ctx.store(), filter);
  const auto& zone = ctx.caller().timezone();
  nlohmann::json rows = nlohmann::json::array();
  for (const auto& row : page.rows) rows.push_back(movement_json(row, zone));
  nlohmann::json out = nlohmann::json::object();
  out.emplace("list", std::move(rows));
  out.emplace("total", page.total);
  out.emplace("page", filter.page);
  out.emplace("perPage", filter.page_size);
  return out;
}

}  // namespace korva::server::stock
