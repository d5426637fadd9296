/*
 * Creates a job, or renames the current store's job when an id is sent, refusing a name that
 * another job of the store already holds; all of this happens in one write transaction.
 */
#include "areas/staff/job_repo.hpp"
#include "areas/staff/staff.hpp"
#include "core/api_error.hpp"
#include "db/database.hpp"

namespace korva::server::staff {

nlohmann::json job_form(Ctx& ctx) {
  const auto& in = ctx.in();
  const auto id = in.id("id", "岗位");
  const auto name = in.required_text("name", TextRule{.max_chars = 20, .label = "岗位名称"});
  auto& sql = ctx.db();
  const auto store = ctx.store();
  WriteTx tx(sql, ctx.dialect());
  // A new job passes 0 as the id to skip, so any existing row with that name clashes.
  if (job_name_taken(sql, store, name, id.value_or(0))) throw conflict("岗位名称已存在");
  std::int64_t saved = 0;
  if (id) {
    if (!rename_job(sql, store, *id, name)) throw not_found("岗位不存在");
    saved = *id;
  } else {
    saved = insert_job(sql, store, name, ctx.now());
  }
  tx.commit();
  return {{"id", saved}};
}

}  // namespace korva::server::staff
