#include "areas/commission/calc_input.hpp"
#include "areas/commission/commission.hpp"
#include "areas/commission/objects.hpp"
#include "areas/commission/proposal.hpp"
#include "areas/commission/rule_repo.hpp"
#include "core/api_error.hpp"

namespace korva::server::commission {

// Selling a card product: the performance is the card's price as the counter sells it.
nlohmann::json open_card(Ctx& ctx) {
  const auto request = read_open_card(ctx.in());
  auto& sql = ctx.db();
  const auto store = ctx.store();
  const auto card = find_object(sql, store, kCards, request.card_id);
  if (!card) throw not_found(missing_message(kCards));
  return propose(sql, store,
                 {{kCards, card->id, request.price_cents, card->cost_cents, 1, request.staffs}});
}

}  // namespace korva::server::commission
