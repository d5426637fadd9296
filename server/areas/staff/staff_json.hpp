#pragma once
// Staff and job records as the interface reads them.
#include <nlohmann/json.hpp>

#include "areas/staff/job_repo.hpp"
#include "areas/staff/staff_repo.hpp"

namespace korva::server::staff {

// `id name avatar mobile status job_id job{id name}|null permissions is_admin
// is_brand_admin`; administrators' permissions read ["*"]. Never a password. Without
// `with_permissions` (callers who may not edit staff) the keys are left out.
nlohmann::json staff_json(const StaffRow& row, bool with_permissions = true);
nlohmann::json job_json(const JobRow& row);

}  // namespace korva::server::staff
