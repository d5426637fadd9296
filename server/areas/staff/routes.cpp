/*
 * Registers the staff and job endpoints in the route table, tying each path to its handler, its
 * access level and the permission keys a caller must hold. The staff list and the job list carry
 * no keys, so any store caller reaches them. Every other route needs `staff:form` or `staff:job`.
 */
#include "areas/staff/staff.hpp"

namespace korva::server::staff {

void add_routes(RouteTable& routes) {
  routes.add({.path = "/api/store/staff/list", .access = Access::kStore, .handler = list});
  routes.add({.path = "/api/store/staff/detail",
              .access = Access::kStore,
              .keys = {"staff:form"},
              .ids = {{"id", "accounts"}},
              .handler = detail});
  routes.add({.path = "/api/store/staff/form",
              .access = Access::kStore,
              .keys = {"staff:form"},
              .ids = {{"id", "accounts", {{"name", "李四"}, {"mobile", "13700000009"}}},
                      {"job_id", "jobs", {{"name", "王五"}, {"mobile", "13700000008"}}}},
              .handler = form});
  routes.add({.path = "/api/store/staff/destroy",
              .access = Access::kStore,
              .keys = {"staff:form"},
              .ids = {{"id", "accounts"}},
              .handler = destroy});
  // The qrcode route is the only one here that sets a method (GET); the rest leave it at the
  // table's default.
  routes.add({.method = Method::kGet,
              .path = "/api/store/staff/qrcode",
              .access = Access::kStore,
              .keys = {"staff:form"},
              .ids = {{"id", "accounts"}},
              .handler = qrcode});
  routes.add({.path = "/api/store/staff/permission",
              .access = Access::kStore,
              .keys = {"staff:form"},
              .handler = permission});

  // Jobs are gated by `staff:job` rather than `staff:form`, so editing jobs and editing staff can
  // be granted separately.
  routes.add({.path = "/api/store/job/list", .access = Access::kStore, .handler = job_list});
  routes.add({.path = "/api/store/job/form",
              .access = Access::kStore,
              .keys = {"staff:job"},
              .ids = {{"id", "jobs", {{"name", "收银"}}}},
              .handler = job_form});
  routes.add({.path = "/api/store/job/destroy",
              .access = Access::kStore,
              .keys = {"staff:job"},
              .ids = {{"id", "jobs"}},
              .handler = job_destroy});
}

}  // namespace korva::server::staff
