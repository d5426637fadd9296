/*
 * Serializes staff rows and job rows into the JSON objects the handlers return. staff_json
 * flattens the fields and nests the job; job_json is a plain id and name pair.
 */
#include "areas/staff/staff_json.hpp"

namespace korva::server::staff {

nlohmann::json staff_json(const StaffRow& row, bool with_permissions) {
  const auto& f = row.fields;
  nlohmann::json out = nlohmann::json::object();
  out.emplace("id", row.id);
  out.emplace("name", f.name);
  out.emplace("avatar", f.avatar);
  out.emplace("mobile", f.mobile);
  out.emplace("status", f.status);
  // Without a job, both `job_id` and `job` are null, so a reader may test either key.
  if (f.job_id) {
    out.emplace("job_id", *f.job_id);
    nlohmann::json job = nlohmann::json::object();
    job.emplace("id", *f.job_id);
    job.emplace("name", row.job_name);
    out.emplace("job", std::move(job));
  } else {
    out.emplace("job_id", nullptr);
    out.emplace("job", nullptr);
  }
  // Administrators read ["*"] whatever keys are stored.
  if (with_permissions)
    out.emplace("permissions", row.is_admin ? std::vector<std::string>{"*"} : f.permissions);
  out.emplace("is_admin", row.is_admin ? 1 : 0);
  out.emplace("is_brand_admin", row.is_brand_admin ? 1 : 0);
  return out;
}

nlohmann::json job_json(const JobRow& row) { return {{"id", row.id}, {"name", row.name}}; }

}  // namespace korva::server::staff
