/*
 * Returns one stock document and its lines, formatted in the caller's timezone; an id that
 * find_document does not return gives not found.
 */
#include "areas/stock/stock.hpp"
#include "areas/stock/stock_json.hpp"
#include "areas/stock/stock_repo.hpp"
#include "core/api_error.hpp"

namespace korva::server::stock {

nlohmann::json detail(Ctx& ctx) {
  const auto id = ctx.in().required_id("id", "单据");
  auto& sql = ctx.db();
  const auto row = find_document(sql, ctx.store(), id);
  if (!row) throw not_found("单据不存在");
  return document_detail_json(*row, document_lines(sql, ctx.store(), id), ctx.caller().timezone());
}

}  // namespace korva::server::stock
