#include "areas/member/member.hpp"
#include "areas/member/member_json.hpp"
#include "core/local_time.hpp"

namespace korva::server::member {

nlohmann::json list(Ctx& ctx) {
  const auto& in = ctx.in();
  ListQuery query;
  query.trashed = in.flag("trashed").value_or(false);
  query.words = in.text("words", TextRule{.max_chars = 50, .label = "搜索词"}).value_or("");
  query.page = in.integer("page", IntRule{.min = 1, .max = 1'000'000, .label = "页码"}).value_or(1);
  query.page_size =
      in.integer("pageSize", IntRule{.min = 1, .max = 1000, .label = "每页条数"}).value_or(10);
  const bool may_see = may_see_mobile(ctx);
  // Without member:phone a number is found only when typed in full, so the list cannot be
  // used to guess numbers digit by digit.
  query.match_mobile_prefix = may_see;
  if (const auto range = in.date_range("created_at", "注册时间")) {
    query.created = local_day_span(range->first, range->second, ctx.caller().timezone());
  }

  const auto page = member::list(ctx.db(), ctx.dialect(), ctx.brand(), query, ctx.now());
  nlohmann::json rows = nlohmann::json::array();
  for (const auto& row : page.rows) rows.push_back(member_json(ctx, row, may_see));
  return {{"list", std::move(rows)}, {"total", page.total}, {"page", query.page}};
}

}  // namespace korva::server::member
