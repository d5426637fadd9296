#include "areas/commission/calc_input.hpp"
#include "areas/commission/commission.hpp"
#include "areas/commission/objects.hpp"
#include "areas/commission/proposal.hpp"
#include "areas/commission/rule_repo.hpp"
#include "areas/member/member_repo.hpp"
#include "core/api_error.hpp"

namespace korva::server::commission {

// "consume": each line's items are read from the store (their kind and cost); the amount is
// the sold unit price × number. "fast-stored": the amount of a quick payment or top-up.
nlohmann::json calc(Ctx& ctx) {
  const auto request = read_calc(ctx.in());
  auto& sql = ctx.db();
  const auto store = ctx.store();
  std::vector<ProposalLine> lines;
  if (request.stored_value) {
    lines.push_back({kQuickPayments, kQuickPaymentsId, request.amount_cents, 0, 1, request.staffs});
    return propose(sql, store, lines);
  }
  if (request.member_id != 0) {
    const auto member = member::find(sql, ctx.brand(), request.member_id, ctx.now());
    if (!member || member->deleted_at) throw not_found("会员不存在");
  }
  for (const auto& line : request.lines) {
    const auto item = find_item(sql, store, line.product_id);
    if (!item) throw not_found("商品不存在");
    const auto& object = item->info;
    const auto unit_price = line.real_price_cents.value_or(object.price_cents.value_or(0));
    lines.push_back({item->kind, object.id, unit_price * line.number,
                     object.cost_cents * line.number, line.number, line.staffs});
  }
  return propose(sql, store, lines);
}

}  // namespace korva::server::commission
