#include "areas/member/member.hpp"
#include "areas/member/member_repo.hpp"
#include "core/api_error.hpp"
#include "db/database.hpp"

namespace korva::server::member {

// Brings a member back from the recycle bin, unless another live member has meanwhile
// taken its mobile or card number.
nlohmann::json restore(Ctx& ctx) {
  const auto id = ctx.in().required_id("id", "会员");
  const auto brand = ctx.brand();
  auto& sql = ctx.db();
  WriteTx tx(sql, ctx.dialect());
  const auto member = find(sql, brand, id, ctx.now());
  if (!member) throw not_found("会员不存在");
  if (!member->deleted_at) throw refused("该会员不在回收站中");
  if (live_with_mobile(sql, brand, member->profile.mobile, id)) {
    throw conflict("该会员的手机号已被其他会员使用，无法恢复");
  }
  if (live_with_number(sql, brand, member->profile.number, id)) {
    throw conflict("该会员的卡号已被其他会员使用，无法恢复");
  }
  if (!member::restore_member(sql, brand, id, ctx.now())) throw not_found("会员不存在");
  tx.commit();
  return nullptr;
}

}  // namespace korva::server::member
