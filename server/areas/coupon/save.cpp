#include "areas/coupon/coupon.hpp"
#include "areas/coupon/coupon_form_input.hpp"
#include "areas/coupon/coupon_json.hpp"
#include "core/api_error.hpp"
#include "core/money.hpp"
#include "db/database.hpp"

namespace korva::server::coupon {

// A new coupon (no `id`, or 0) or an edit. Type, name, value and threshold are fixed once the
// coupon exists: an edit keeps the stored ones whatever the form carries, so coupons already
// held keep the rules they were issued under.
nlohmann::json save(Ctx& ctx) {
  const auto id = ctx.in().integer("id", IntRule{.min = 0, .label = "优惠券"}).value_or(0);
  const auto& timezone = ctx.caller().timezone();
  const auto store = ctx.store();
  WriteTx tx(ctx.db(), ctx.dialect());
  std::optional<CouponRow> stored;
  auto body = ctx.in().raw();
  if (id > 0) {
    stored = lock_coupon(tx, store, id);
    if (!stored) throw not_found("优惠券不存在");
    const auto& s = stored->fields;
    body["name"] = s.name;
    body["type"] = s.type;
    body["value"] = value_json(s);
    body["min_amount"] = money_json(s.min_amount_cents, Wire::kText);
  }
  const auto fields = read_coupon_form(Fields(std::move(body)), timezone);
  if (live_items(tx.sql(), store, fields.product_ids).size() != fields.product_ids.size()) {
    throw not_found("适用项目不存在");
  }
  auto saved = id;
  if (stored) {
    if (fields.total_count > 0 && fields.total_count < stored->issued_count) {
      throw invalid("该券已发放 " + std::to_string(stored->issued_count) +
                    " 张，发行量不能小于此数字");
    }
    update_coupon(tx, store, id, fields, ctx.now());
  } else {
    saved = insert_coupon(tx, store, fields, ctx.now());
  }
  tx.commit();
  return {{"id", saved}};
}

}  // namespace korva::server::coupon
