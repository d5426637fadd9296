#include "areas/staff/staff.hpp"
#include "areas/staff/staff_repo.hpp"
#include "areas/staff/staff_rules.hpp"
#include "core/api_error.hpp"
#include "core/session_store.hpp"
#include "db/database.hpp"

namespace korva::server::staff {

// The row stays for the orders and commissions that name it; the account is signed out,
// cannot log in again, and its mobile is free for a new account.
nlohmann::json destroy(Ctx& ctx) {
  const auto id = ctx.in().required_id("id", "员工");
  auto& sql = ctx.db();
  const auto store = ctx.store();
  {
    WriteTx tx(sql, ctx.dialect());
    const auto target = find_staff(sql, store, id);
    if (!target) throw not_found("员工不存在");
    check_may_change(ctx.caller(), *target, Change::kDelete);
    if (!delete_staff(sql, store, id, ctx.now())) throw not_found("员工不存在");
    revoke_account_sessions(sql, id, ctx.now());
    tx.commit();
  }
  forget_account(id);
  return nullptr;
}

}  // namespace korva::server::staff
