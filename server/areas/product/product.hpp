#pragma once
// The catalogue ("项目商品"): products and services of the current store, their categories
// and units. Reads are open to every signed-in account (the cashier's pickers use them);
// writes need `product:form`, the category dialog `product:category`.
#include <nlohmann/json.hpp>

#include "core/context.hpp"
#include "core/route.hpp"

namespace korva::server::product {

nlohmann::json list(Ctx& ctx);              // POST /api/store/product/list
nlohmann::json detail(Ctx& ctx);            // POST /api/store/product/detail
nlohmann::json form(Ctx& ctx);              // POST /api/store/product/form
nlohmann::json destroy(Ctx& ctx);           // POST /api/store/product/destroy
nlohmann::json category_list(Ctx& ctx);     // POST /api/store/product/category/list
nlohmann::json category_form(Ctx& ctx);     // POST /api/store/product/category/form
nlohmann::json category_destroy(Ctx& ctx);  // POST /api/store/product/category/destroy
nlohmann::json unit_list(Ctx& ctx);         // POST /api/store/product/unit/list
nlohmann::json unit_form(Ctx& ctx);         // POST /api/store/product/unit/form
nlohmann::json unit_destroy(Ctx& ctx);      // POST /api/store/product/unit/destroy

void add_routes(RouteTable& routes);

}  // namespace korva::server::product
