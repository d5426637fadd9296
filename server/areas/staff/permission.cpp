#include "areas/staff/staff.hpp"
#include "core/permissions.hpp"

namespace korva::server::staff {

// The permission catalogue as the staff form's tree: one node per menu module (its value
// the module's name, never a key) holding its keys. An editor who is not an administrator
// sees only the keys it holds itself, the ones it may hand out.
nlohmann::json permission(Ctx& ctx) {
  const auto& caller = ctx.caller();
  nlohmann::json tree = nlohmann::json::array();
  for (const auto& group : permission_catalogue()) {
    nlohmann::json children = nlohmann::json::array();
    for (const auto& entry : group.keys) {
      if (!caller.holds(entry.key) && entry.key != kDefaultStaffPermission) continue;
      children.push_back({{"value", entry.key}, {"title", entry.title}});
    }
    if (children.empty()) continue;
    tree.push_back(
        {{"value", group.name}, {"title", group.title}, {"children", std::move(children)}});
  }
  return tree;
}

}  // namespace korva::server::staff
