/*
 * Deletes one of the brand's member grades inside a write transaction, after checking that the
 * grade exists and that no live member still holds it. The answer body is null.
 */
#include "areas/member/member.hpp"
#include "areas/member/member_json.hpp"
#include "core/api_error.hpp"
#include "db/database.hpp"

namespace korva::server::member {

nlohmann::json grade_destroy(Ctx& ctx) {
  const auto id = ctx.in().required_id("id", "会员等级");
  const auto brand = ctx.brand();
  auto& sql = ctx.db();
  WriteTx tx(sql, ctx.dialect());
  if (!find_grade(sql, brand, id)) throw not_found("会员等级不存在");
  if (const auto members = grade_members(sql, brand, id); members > 0) {
    throw refused("该等级下还有 " + std::to_string(members) +
                  " 位会员，请先调整他们的等级后再删除");
  }
  delete_grade(sql, brand, id);
  tx.commit();
  return nullptr;
}

}  // namespace korva::server::member
