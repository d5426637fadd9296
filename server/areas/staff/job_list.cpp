/*
 * Lists the current store's jobs as a JSON array in id order; a store with no jobs gets an empty
 * array.
 */
#include "areas/staff/job_repo.hpp"
#include "areas/staff/staff.hpp"
#include "areas/staff/staff_json.hpp"

namespace korva::server::staff {

nlohmann::json job_list(Ctx& ctx) {
  nlohmann::json out = nlohmann::json::array();
  for (const auto& row : list_jobs(ctx.db(), ctx.store())) out.push_back(job_json(row));
  return out;
}

}  // namespace korva::server::staff
