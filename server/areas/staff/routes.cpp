#include "areas/staff/staff.hpp"

namespace korva::server::staff {

void add_routes(RouteTable& routes) {
  routes.add({.path = "/api/store/staff/list", .access = Access::kStore, .handler = list});
  routes.add({.path = "/api/store/staff/detail",
              .access = Access::kStore,
              .keys = {"staff:form"},
              .handler = detail});
  routes.add({.path = "/api/store/staff/form",
              .access = Access::kStore,
              .keys = {"staff:form"},
              .handler = form});
  routes.add({.path = "/api/store/staff/destroy",
              .access = Access::kStore,
              .keys = {"staff:form"},
              .handler = destroy});
  routes.add({.method = Method::kGet,
              .path = "/api/store/staff/qrcode",
              .access = Access::kStore,
              .keys = {"staff:form"},
              .handler = qrcode});
  routes.add({.path = "/api/store/staff/permission",
              .access = Access::kStore,
              .keys = {"staff:form"},
              .handler = permission});

  routes.add({.path = "/api/store/job/list", .access = Access::kStore, .handler = job_list});
  routes.add({.path = "/api/store/job/form",
              .access = Access::kStore,
              .keys = {"staff:job"},
              .handler = job_form});
  routes.add({.path = "/api/store/job/destroy",
              .access = Access::kStore,
              .keys = {"staff:job"},
              .handler = job_destroy});
}

}  // namespace korva::server::staff
