/*
 * Serves the store's card list: it reads paging, an optional type and keywords from the request,
 * queries the current store's cards, and wraps each row's JSON in a page.
 */
#include "areas/card/card.hpp"
#include "areas/card/card_json.hpp"
#include "areas/card/card_repo.hpp"
#include "core/paging.hpp"

namespace korva::server::card {

// `type` 0 (or none) lists every type; the card sale screen searches by `keywords` instead.
nlohmann::json list(Ctx& ctx) {
  const auto& in = ctx.in();
  CardFilter filter;
  const auto paging = read_paging(in);
  filter.page = paging.page;
  filter.page_size = paging.size;
  const auto type = in.integer("type", IntRule{.min = 0, .max = kDuration, .label = "卡项类型"});
  // Type 0 sets no filter; the rule caps the type at kDuration.
  if (type && *type != 0) filter.type = static_cast<int>(*type);
  filter.keywords =
      in.text("keywords", TextRule{.max_chars = 50, .label = "搜索内容"}).value_or("");

  const auto page = list_cards(ctx.db(), ctx.store(), filter);
  const auto& timezone = ctx.caller().timezone();
  return page_json(paging, page.total, page.rows,
                   [&](const auto& row) { return card_json(row, timezone); });
}

}  // namespace korva::server::card
