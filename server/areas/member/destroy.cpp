#include "areas/member/member.hpp"
#include "areas/member/member_repo.hpp"
#include "core/api_error.hpp"
#include "db/database.hpp"

namespace korva::server::member {

// Moves the member to the recycle bin; balance, points and cards stay with the record.
nlohmann::json destroy(Ctx& ctx) {
  const auto id = ctx.in().required_id("id", "会员");
  WriteTx tx(ctx.db(), ctx.dialect());
  if (!trash(ctx.db(), ctx.brand(), id, ctx.now())) throw not_found("会员不存在或已删除");
  tx.commit();
  return nullptr;
}

}  // namespace korva::server::member
