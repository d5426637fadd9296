/*
 * Answers one page of the store's stock documents. The keyword, direction and paging keys are read
 * and checked from the request, the repository counts and reads the page, and each row is rendered
 * in the caller's zone.
 */
#include "areas/stock/paging.hpp"
#include "areas/stock/stock.hpp"
#include "areas/stock/stock_json.hpp"
#include "areas/stock/stock_repo.hpp"
#include "core/api_error.hpp"

namespace korva::server::stock {

// Documents newest first, by direction and part of the document number.
nlohmann::json list(Ctx& ctx) {
  const auto& in = ctx.in();
  DocumentFilter filter;
  filter.keyword = in.text("keyword", TextRule{.max_chars = 50, .label = "单号"}).value_or("");
  filter.direction = read_direction(in, "type");
  filter.page = read_page(in);
  filter.page_size = read_page_size(in);
  // A page past the end still echoes its number: with 4 documents, page 2 of size 10 answers an
  // empty list with total 4.
  const auto page = list_documents(ctx.services.db, ctx.db(), ctx.store(), filter);
  const auto& zone = ctx.caller().timezone();
  nlohmann::json rows = nlohmann::json::array();
  for (const auto& row : page.rows) rows.push_back(document_json(row, zone));
  nlohmann::json out = nlohmann::json::object();
  out.emplace("list", std::move(rows));
  out.emplace("total", page.total);
  out.emplace("page", filter.page);
  out.emplace("perPage", filter.page_size);
  return out;
}

}  // namespace korva::server::stock
