/*
 * Saves the commission rules posted for one object inside a single write transaction. The input is
 * validated first, then the object and every referenced job are checked, and only then are rows
 * written and the transaction committed.
 */
#include "areas/commission/commission.hpp"
#include "areas/commission/objects.hpp"
#include "areas/commission/rule_form_input.hpp"
#include "areas/commission/rule_repo.hpp"
#include "areas/staff/job_repo.hpp"
#include "core/api_error.hpp"
#include "db/database.hpp"

namespace korva::server::commission {

// Replaces the object's rules with the ones posted, one per job of the store.
nlohmann::json form(Ctx& ctx) {
  const auto& in = ctx.in();
  const int kind = read_kind(in, "configurable_type");
  const auto id = in.required_id("configurable_id", "提成对象");
  const auto rules = read_rules(in, kind);
  auto& sql = ctx.db();
  const auto store = ctx.store();
  WriteTx tx(sql, ctx.dialect());
  // The object and job checks come before replace_rules, so a missing object or job throws before
  // any row is deleted or written.
  if (!find_object(sql, store, kind, id)) throw not_found(missing_message(kind));
  for (const auto& rule : rules) {
    if (!staff::find_job(sql, store, rule.job_id)) throw not_found("岗位不存在");
  }
  replace_rules(sql, store, kind, id, rules, ctx.now());
  tx.commit();
  return nullptr;
}

}  // namespace korva::server::commission
