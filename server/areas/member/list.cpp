#include "areas/member/member.hpp"
#include "areas/member/member_json.hpp"
#include "areas/member/member_keys.hpp"
#include "core/local_time.hpp"
#include "core/rate_limit.hpp"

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
  // used to guess numbers digit by digit, and whole numbers only so many times an hour.
  query.match_mobile_prefix = may_see;
  if (!may_see && query.words.size() == 11 && all_digits(query.words)) {
    take_rate(ctx, RateRule{"mobile-lookup", ctx.settings().mobile_lookups_per_account_hour, 3600},
              std::to_string(ctx.caller().account_id()), "按手机号查找会员过于频繁，请稍后再试");
  }
  if (const auto range = in.date_range("created_at", "注册时间")) {
    query.created = local_day_span(range->first, range->second, ctx.caller().timezone());
  }

  const auto page = member::list(ctx.db(), ctx.dialect(), ctx.brand(), query, ctx.now());
  nlohmann::json rows = nlohmann::json::array();
  for (const auto& row : page.rows) rows.push_back(member_json(ctx, row, may_see));
  return {{"list", std::move(rows)}, {"total", page.total}, {"page", query.page}};
}

}  // namespace korva::server::member
