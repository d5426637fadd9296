#include "areas/commission/rule_repo.hpp"
#include "areas/staff/job_repo.hpp"
#include "areas/staff/staff.hpp"
#include "core/api_error.hpp"
#include "db/database.hpp"

namespace korva::server::staff {

// Refused while live staff hold the job; otherwise its commission rules go with it.
nlohmann::json job_destroy(Ctx& ctx) {
  const auto id = ctx.in().required_id("id", "岗位");
  auto& sql = ctx.db();
  const auto store = ctx.store();
  WriteTx tx(sql, ctx.dialect());
  if (!find_job(sql, store, id)) throw not_found("岗位不存在");
  if (const auto holders = job_holders(sql, store, id); holders > 0) {
    throw refused("该岗位下还有 " + std::to_string(holders) +
                  " 名员工，请先调整他们的岗位后再删除");
  }
  commission::delete_job_rules(sql, store, id);
  if (!delete_job(sql, store, id)) throw not_found("岗位不存在");
  tx.commit();
  return nullptr;
}

}  // namespace korva::server::staff
