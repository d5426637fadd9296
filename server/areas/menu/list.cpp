/*
 * Builds the caller's side menu as JSON from the static definition. filtered walks the items depth
 * first, keeps each one that allowed passes, renders it with item_json and recurses into its
 * children. list answers with that menu for the request's caller, and permission_keys answers with
 * the permission keys held in the caller's data.
 */
#include <algorithm>

#include "areas/menu/menu.hpp"

namespace korva::server::menu {
namespace {

bool allowed(const MenuItem& item, const Caller& caller) {
  if (!item.permission.empty() && !caller.holds(item.permission)) return false;
  if (item.brand_only && !caller.is_brand_admin()) return false;
  if (!item.roles.empty()) {
    const auto role = caller.role();
    // An entry "*" admits any role; otherwise the caller's role must equal one of those listed.
    const bool listed = std::any_of(item.roles.begin(), item.roles.end(),
                                    [&](std::string_view r) { return r == "*" || r == role; });
    if (!listed) return false;
  }
  return true;
}

nlohmann::json item_json(const MenuItem& item) {
  nlohmann::json meta = {{"requiresAuth", true}, {"order", item.order}};
  if (!item.icon.empty()) meta["icon"] = item.icon;
  if (!item.permission.empty()) meta["permission"] = item.permission;
  if (!item.roles.empty()) meta["roles"] = item.roles;
  if (item.brand_only) meta["brandOnly"] = true;
  if (item.hide_in_menu) meta["hideInMenu"] = true;
  if (!item.active_menu.empty()) meta["activeMenu"] = item.active_menu;
  return {
      {"name", item.name}, {"title", item.title}, {"path", item.path}, {"meta", std::move(meta)}};
}

nlohmann::json filtered(const std::vector<MenuItem>& items, const Caller& caller) {
  nlohmann::json out = nlohmann::json::array();
  for (const auto& item : items) {
    if (!allowed(item, caller)) continue;
    auto json = item_json(item);
    if (!item.children.empty()) {
      auto children = filtered(item.children, caller);
      // A parent that fails its own checks is skipped before its children are looked at, and one
      // that passes is still dropped when none of its children survive.
      if (children.empty()) continue;
      json["children"] = std::move(children);
    }
    out.push_back(std::move(json));
  }
  return out;
}

}  // namespace

nlohmann::json menu_for(const Caller& caller) { return filtered(menu_definition(), caller); }

nlohmann::json list(Ctx& ctx) { return menu_for(ctx.caller()); }

nlohmann::json permission_keys(Ctx& ctx) { return ctx.caller().data().permissions; }

}  // namespace korva::server::menu
