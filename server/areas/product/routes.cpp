#include "areas/product/product.hpp"

namespace korva::server::product {

void add_routes(RouteTable& routes) {
  routes.add({.path = "/api/store/product/list", .access = Access::kStore, .handler = list});
  routes.add({.path = "/api/store/product/detail", .access = Access::kStore, .handler = detail});
  routes.add({.path = "/api/store/product/form",
              .access = Access::kStore,
              .keys = {"product:form"},
              .handler = form});
  routes.add({.path = "/api/store/product/destroy",
              .access = Access::kStore,
              .keys = {"product:form"},
              .handler = destroy});

  routes.add({.path = "/api/store/product/category/list",
              .access = Access::kStore,
              .handler = category_list});
  routes.add({.path = "/api/store/product/category/form",
              .access = Access::kStore,
              .keys = {"product:category"},
              .handler = category_form});
  routes.add({.path = "/api/store/product/category/destroy",
              .access = Access::kStore,
              .keys = {"product:category"},
              .handler = category_destroy});

  // Units belong to the product form: whoever edits items keeps their units.
  routes.add(
      {.path = "/api/store/product/unit/list", .access = Access::kStore, .handler = unit_list});
  routes.add({.path = "/api/store/product/unit/form",
              .access = Access::kStore,
              .keys = {"product:form"},
              .handler = unit_form});
  routes.add({.path = "/api/store/product/unit/destroy",
              .access = Access::kStore,
              .keys = {"product:form"},
              .handler = unit_destroy});
}

}  // namespace korva::server::product
