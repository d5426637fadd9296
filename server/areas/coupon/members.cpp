#include "areas/coupon/coupon.hpp"
#include "areas/member/member_json.hpp"
#include "areas/product/product_grams.hpp"
#include "db/query.hpp"
#include "db/row_reader.hpp"

namespace korva::server::coupon {

// The send dialog's member search: live members of the brand whose name or mobile contains
// the keyword (every member with none), newest first, at most 20.
nlohmann::json members(Ctx& ctx) {
  const auto keyword =
      ctx.in().text("keyword", TextRule{.max_chars = 30, .label = "搜索内容"}).value_or("");
  Query q("SELECT m.id, m.name, m.mobile");
  q.from("members m", ctx.brand()).where("m.deleted_at IS NULL");
  if (!keyword.empty()) {
    const auto pattern = product::like_pattern(keyword);
    q.where("(lower(m.name) LIKE ").value(pattern).sql(" ESCAPE '!' OR m.mobile LIKE ");
    q.value(pattern).sql(" ESCAPE '!')");
  }
  q.sql(" ORDER BY m.id DESC LIMIT 20");
  const bool show = member::may_see_mobile(ctx);
  nlohmann::json out = nlohmann::json::array();
  for (const auto& raw : q.rows(ctx.db())) {
    const RowReader r(raw);
    out.push_back({{"id", r.integer(0)},
                   {"name", r.text(1)},
                   {"mobile", member::shown_mobile(r.text(2), show)}});
  }
  return out;
}

}  // namespace korva::server::coupon
