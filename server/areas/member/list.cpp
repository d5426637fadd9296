#include "areas/member/member.hpp"
#include "areas/member/member_json.hpp"
#include "areas/member/member_keys.hpp"
#include "core/local_time.hpp"
#include "core/paging.hpp"
#include "core/rate_limit.hpp"

namespace korva::server::member {

nlohmann::json list(Ctx& ctx) {
  const auto& in = ctx.in();
  ListQuery query;
  query.trashed = in.flag("trashed").value_or(false);
  query.words = in.text("words", TextRule{.max_chars = 50, .label = "搜索词"}).value_or("");
  const auto paging = read_paging(in);
  query.page = paging.page;
  query.page_size = paging.size;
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

  const auto page = member::list_members(ctx.db(), ctx.dialect(), ctx.brand(), query, ctx.now());
  return page_json(paging, page.total, page.rows,
                   [&](const auto& row) { return member_json(ctx, row, may_see); });
}

}  // namespace korva::server::member
