#include "areas/card/card.hpp"
#include "areas/card/card_json.hpp"
#include "areas/card/card_repo.hpp"

namespace korva::server::card {

// `type` 0 (or none) lists every type; the card sale screen searches by `keywords` instead.
nlohmann::json list(Ctx& ctx) {
  const auto& in = ctx.in();
  CardFilter filter;
  filter.page =
      in.integer("page", IntRule{.min = 1, .max = 1'000'000, .label = "页码"}).value_or(1);
  filter.page_size =
      in.integer("pageSize", IntRule{.min = 1, .max = 1000, .label = "每页条数"}).value_or(10);
  const auto type = in.integer("type", IntRule{.min = 0, .max = kDuration, .label = "卡项类型"});
  if (type && *type != 0) filter.type = static_cast<int>(*type);
  filter.keywords =
      in.text("keywords", TextRule{.max_chars = 50, .label = "搜索内容"}).value_or("");

  const auto page = list_cards(ctx.db(), ctx.store(), filter);
  nlohmann::json rows = nlohmann::json::array();
  for (const auto& row : page.rows) rows.push_back(card_json(row, ctx.caller().timezone()));
  nlohmann::json out = nlohmann::json::object();
  out.emplace("list", std::move(rows));
  out.emplace("total", page.total);
  out.emplace("page", filter.page);
  return out;
}

}  // namespace korva::server::card
