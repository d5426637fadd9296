#pragma once
// Staff ("员工管理"): the store's accounts with their jobs and permission keys, the jobs
// ("岗位"), the permission tree of the staff form and the staff binding code. The staff list
// and the jobs are read by the cashier's staff dialog and the commission settings, so any
// signed-in account reads them; changes need `staff:form` (staff) or `staff:job` (jobs).
#include <nlohmann/json.hpp>

#include "core/context.hpp"
#include "core/route.hpp"

namespace korva::server::staff {

nlohmann::json list(Ctx& ctx);         // POST /api/store/staff/list
nlohmann::json detail(Ctx& ctx);       // POST /api/store/staff/detail
nlohmann::json form(Ctx& ctx);         // POST /api/store/staff/form
nlohmann::json destroy(Ctx& ctx);      // POST /api/store/staff/destroy
nlohmann::json qrcode(Ctx& ctx);       // GET  /api/store/staff/qrcode
nlohmann::json permission(Ctx& ctx);   // POST /api/store/staff/permission
nlohmann::json job_list(Ctx& ctx);     // POST /api/store/job/list
nlohmann::json job_form(Ctx& ctx);     // POST /api/store/job/form
nlohmann::json job_destroy(Ctx& ctx);  // POST /api/store/job/destroy

void add_routes(RouteTable& routes);

}  // namespace korva::server::staff
