#pragma once
// The side menu the interface shows, as route names, and the caller's permission keys.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "core/caller.hpp"
#include "core/context.hpp"
#include "core/route.hpp"

namespace korva::server::menu {

struct MenuItem {
  std::string_view name{};   // route name of the interface
  std::string_view title{};  // text shown
  std::string_view path{};   // route path (or an external address)
  std::string_view icon{};
  int order = 0;
  std::string_view permission{};          // key the caller must hold; empty: none
  std::vector<std::string_view> roles{};  // roles allowed; empty: any
  bool brand_only = false;
  bool hide_in_menu = false;
  std::string_view active_menu{};
  std::vector<MenuItem> children{};
};

const std::vector<MenuItem>& menu_definition();

// The caller's menu: items whose key, role and brand flag the caller passes; a group left
// without children is dropped. Leaves carry no `children` key.
nlohmann::json menu_for(const Caller& caller);

nlohmann::json list(Ctx& ctx);             // GET /api/store/menu/list
nlohmann::json permission_keys(Ctx& ctx);  // GET /api/store/menu/permission/keys

void add_routes(RouteTable& routes);

}  // namespace korva::server::menu
