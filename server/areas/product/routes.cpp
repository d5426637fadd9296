/*
 * Registers the catalogue's store endpoints for items, categories and units. Each route needs
 * store access and is marked idempotent. List routes carry no key. Form and destroy routes carry
 * one: "product:form" for items and units, "product:category" for categories. The `ids` entries
 * pair a request field with the table the id must belong to.
 */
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
              .ids = {{"id", "products"}},
              .handler = detail});
  // The form names two ids: the item being edited and the category it is put in, each checked
  // against its own table.
  routes.add({.path = "/api/store/product/form",
              .access = Access::kStore,
              .keys = {"product:form"},
              .idempotent = true,
              .ids = {{"id", "products", {{"type", 1}, {"name", "香皂"}}},
                      {"category_id", "product_categories", {{"type", 1}, {"name", "香皂"}}}},
              .handler = form});
  routes.add({.path = "/api/store/product/destroy",
              .access = Access::kStore,
              .keys = {"product:form"},
              .idempotent = true,
              .ids = {{"id", "products"}},
              .handler = destroy});

  // Categories have their own key, so editing categories is granted apart from editing items.
  routes.add({.path = "/api/store/product/category/list",
              .access = Access::kStore,
              .idempotent = true,
              .handler = category_list});
  routes.add({.path = "/api/store/product/category/form",
              .access = Access::kStore,
              .keys = {"product:category"},
              .idempotent = true,
              .ids = {{"id", "product_categories", {{"name", "洗护"}}}},
              .handler = category_form});
  routes.add({.path = "/api/store/product/category/destroy",
              .access = Access::kStore,
              .keys = {"product:category"},
              .idempotent = true,
              .ids = {{"id", "product_categories"}},
              .handler = category_destroy});

  // Units belong to the product form: whoever edits items keeps their units.
  routes.add({.path = "/api/store/product/unit/list",
              .access = Access::kStore,
              .idempotent = true,
              .handler = unit_list});
  // Unit writes share the item form's key rather than the category key.
  routes.add({.path = "/api/store/product/unit/form",
              .access = Access::kStore,
              .keys = {"product:form"},
              .idempotent = true,
              .ids = {{"id", "product_units", {{"name", "瓶"}}}},
              .handler = unit_form});
  routes.add({.path = "/api/store/product/unit/destroy",
              .access = Access::kStore,
              .keys = {"product:form"},
              .idempotent = true,
              .ids = {{"id", "product_units"}},
              .handler = unit_destroy});
}

}  // namespace korva::server::product
