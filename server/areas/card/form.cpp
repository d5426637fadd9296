#include "areas/card/card.hpp"
#include "areas/card/card_form_input.hpp"
#include "areas/card/card_repo.hpp"
#include "areas/member/grade_repo.hpp"
#include "core/api_error.hpp"
#include "db/database.hpp"

namespace korva::server::card {

// Creates a card product. Saved card products are not edited (a card is deleted and made
// anew), so a form carrying an id is refused rather than silently making a second card.
nlohmann::json form(Ctx& ctx) {
  const auto& in = ctx.in();
  if (in.id("id", "卡项")) throw refused("卡项保存后不能修改，请删除后重新添加");
  auto fields = read_card_form(in);

  auto& sql = ctx.db();
  const auto store = ctx.store();
  WriteTx tx(sql, ctx.dialect());
  for (auto& item : fields.items) {
    auto name = live_item_name(sql, store, item.product_id);
    if (!name) throw not_found("卡项内容中的商品或服务不存在");
    item.name = std::move(*name);
  }
  if (fields.grade_id && !member::find_grade(sql, store.brand(), *fields.grade_id))
    throw not_found("会员等级不存在");
  const auto id = insert_card(sql, store, fields, ctx.now());
  tx.commit();
  return {{"id", id}};
}

}  // namespace korva::server::card
