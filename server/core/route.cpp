#include "core/route.hpp"

#include <stdexcept>

#include "core/permissions.hpp"

namespace korva::server {

void RouteTable::add(Route route) {
  for (const auto& existing : routes_) {
    if (existing.path == route.path && existing.method == route.method) {
      throw std::logic_error("route declared twice: " + route.path);
    }
  }
  for (const auto& key : route.keys) {
    if (!is_known_permission(key))
      throw std::logic_error("unknown permission key " + key + " on " + route.path);
  }
  if (route.access == Access::kPublic && (!route.keys.empty() || route.brand_admin)) {
    throw std::logic_error("public route with a permission: " + route.path);
  }
  if (!route.handler) throw std::logic_error("route without handler: " + route.path);
  by_path_[route.path].push_back(routes_.size());
  routes_.push_back(std::move(route));
}

const Route* RouteTable::find(Method method, std::string_view path, Match& match) const {
  match = Match::kNoPath;
  const auto it = by_path_.find(std::string(path));
  if (it == by_path_.end()) return nullptr;
  for (const auto index : it->second) {
    const auto& route = routes_[index];
    if (route.method == method) {
      match = Match::kFound;
      return &route;
    }
    match = Match::kWrongMethod;
  }
  return nullptr;
}

}  // namespace korva::server
