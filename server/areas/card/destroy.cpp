#include "areas/card/card.hpp"
#include "areas/card/card_repo.hpp"
#include "core/api_error.hpp"
#include "db/database.hpp"

namespace korva::server::card {

// The card product leaves the catalogue; cards members hold of it are copies and keep working.
nlohmann::json destroy(Ctx& ctx) {
  const auto id = ctx.in().required_id("id", "卡项");
  WriteTx tx(ctx.db(), ctx.dialect());
  if (!delete_card(ctx.db(), ctx.store(), id, ctx.now())) throw not_found("卡项不存在");
  tx.commit();
  return nullptr;
}

}  // namespace korva::server::card
