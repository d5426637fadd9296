#include "areas/product/product.hpp"

namespace korva::server::product {

void add_routes(RouteTable& routes) {
  routes.add({.path = "/api/store/product/list",
              .access = Access::kStore,
              .idempotent = true,
              .handler = list});
  routes.add({.path = "/api/store/product/detail",
              .access = Access::kStore,
              .idempotent = true,
              .handler = detail});
  routes.add({.path = "/api/store/product/form",
              .access = Access::kStore,
              .keys = {"product:form"},
              .idempotent = true,
              .handler = form});
  routes.add({.path = "/api/store/product/destroy",
              .access = Access::kStore,
              .keys = {"product:form"},
              .idempotent = true,
              .handler = destroy});

  routes.add({.path = "/api/store/product/category/list",
              .access = Access::kStore,
              .idempotent = true,
              .handler = category_list});
  routes.add({.path = "/api/store/product/category/form",
              .access = Access::kStore,
              .keys = {"product:category"},
              .idempotent = true,
              .handler = category_form});
  routes.add({.path = "/api/store/product/category/destroy",
              .access = Access::kStore,
              .keys = {"product:category"},
              .idempotent = true,
              .handler = category_destroy});

  // Units belong to the product form: whoever edits items keeps their units.
  routes.add({.path = "/api/store/product/unit/list",
              .access = Access::kStore,
              .idempotent = true,
              .handler = unit_list});
  routes.add({.path = "/api/store/product/unit/form",
              .access = Access::kStore,
              .keys = {"product:form"},
              .idempotent = true,
              .handler = unit_form});
  routes.add({.path = "/api/store/product/unit/destroy",
              .access = Access::kStore,
              .keys = {"product:form"},
              .idempotent = true,
              .handler = unit_destroy});
}

}  // namespace korva::server::product
