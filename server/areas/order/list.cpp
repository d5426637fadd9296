/*
 * Serves the order list. It turns the request's search type, words, day range and member id into
 * an OrderFilter with paging, reads one page of orders and then all their lines in one call, and
 * renders each row through page_json and order_json.
 */
#include "areas/member/member_json.hpp"
#include "areas/order/order.hpp"
#include "areas/order/order_json.hpp"
#include "areas/order/order_repo.hpp"
#include "core/api_error.hpp"
#include "core/local_time.hpp"
#include "core/paging.hpp"

namespace korva::server::order {

// The store's live orders, newest first: by the customer's mobile or name or the order
// number (`searchType`, `words`), the day range `created_at` in the store's time zone, or one
// member's (`member_id`, the member detail).
nlohmann::json list(Ctx& ctx) {
  const auto& in = ctx.in();
  OrderFilter filter;
  const auto type =
      in.text("searchType", TextRule{.max_chars = 20, .label = "搜索类型"}).value_or("order_no");
  if (type == "mobile") {
    filter.search = SearchType::kMobile;
  } else if (type == "name") {
    filter.search = SearchType::kName;
  } else if (type == "order_no" || type.empty()) {
    filter.search = SearchType::kOrderNumber;
  } else {
    throw invalid("搜索类型只能是 mobile、name 或 order_no");
  }
  filter.words = in.text("words", TextRule{.max_chars = 50, .label = "搜索内容"}).value_or("");
  const bool may_see = member::may_see_mobile(ctx);
  filter.whole_mobile_only = !may_see;
  if (const auto range = in.date_range("created_at", "开单时间")) {
    filter.created = local_day_span(range->first, range->second, ctx.caller().timezone());
    // A date range that local_day_span cannot turn into a span in the caller's time zone comes
    // back empty and is refused.
    if (!filter.created) throw invalid("开单时间不正确");
  }
  filter.member_id = in.id("member_id", "会员");
  const auto paging = read_paging(in);
  filter.page = paging.page;
  filter.page_size = paging.size;

  auto& sql = ctx.db();
  const auto page = list_orders(ctx.services.db, sql, ctx.store(), filter);
  std::vector<std::int64_t> ids;
  for (const auto& row : page.rows) ids.push_back(row.id);
  // One call fetches the lines of every order on the page; order_json then keeps only each order's
  // own lines.
  const auto lines = order_lines(sql, ctx.store(), ids);
  const JsonOptions options{.may_see_mobile = may_see, .timezone = ctx.caller().timezone()};
  return page_json(paging, page.total, page.rows,
                   [&](const OrderRow& row) { return order_json(row, lines, options); });
}

}  // namespace korva::server::order
