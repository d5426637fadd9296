/*
 * Answers one staff member of the current store as JSON, looked up by the required id, or not
 * found when the store has no such row.
 */
#include "areas/staff/staff.hpp"
#include "areas/staff/staff_json.hpp"
#include "areas/staff/staff_repo.hpp"
#include "core/api_error.hpp"

namespace korva::server::staff {

nlohmann::json detail(Ctx& ctx) {
  const auto id = ctx.in().required_id("id", "员工");
  const auto row = find_staff(ctx.db(), ctx.store(), id);
  if (!row) throw not_found("员工不存在");
  return staff_json(*row);
}

}  // namespace korva::server::staff
