#include <set>

#include "areas/commission/commission.hpp"
#include "areas/commission/objects.hpp"
#include "areas/commission/rule_form_input.hpp"
#include "areas/commission/rule_repo.hpp"
#include "core/money.hpp"

namespace korva::server::commission {

// One page of the kind's objects, each with `configured`; quick payments are one row whose
// price is "-".
nlohmann::json configurable(Ctx& ctx) {
  const auto& in = ctx.in();
  const int kind = read_kind(in, "type");
  const auto page =
      in.integer("page", IntRule{.min = 1, .max = 1'000'000, .label = "页码"}).value_or(1);
  const auto page_size =
      in.integer("pageSize", IntRule{.min = 1, .max = 1000, .label = "每页条数"}).value_or(10);
  const auto words = in.text("words", TextRule{.max_chars = 50, .label = "搜索内容"}).value_or("");
  auto& sql = ctx.db();
  const auto store = ctx.store();
  const auto found = object_page(ctx.services.db, sql, store, kind, words, page, page_size);
  const auto ids = configured_ids(sql, store, kind);
  const std::set<std::int64_t> configured(ids.begin(), ids.end());
  nlohmann::json rows = nlohmann::json::array();
  for (const auto& object : found.rows) {
    nlohmann::json row = nlohmann::json::object();
    row.emplace("id", object.id);
    row.emplace("name", object.name);
    row.emplace("price", object.price_cents ? money_json(*object.price_cents, Wire::kNumber)
                                            : nlohmann::json("-"));
    row.emplace("configured", configured.contains(object.id));
    rows.push_back(std::move(row));
  }
  nlohmann::json out = nlohmann::json::object();
  out.emplace("list", std::move(rows));
  out.emplace("total", found.total);
  out.emplace("page", page);
  return out;
}

}  // namespace korva::server::commission
