#pragma once
// The catalogue of permission keys the interface checks, grouped as the staff form shows
// them. "*" (administrators) grants every key. Routes may only name keys listed here.
#include <string_view>
#include <vector>

namespace korva::server {

struct PermissionKey {
  std::string_view key;
  std::string_view title;
};

struct PermissionGroup {
  std::string_view name;  // area, the part before the colon
  std::string_view title;
  std::vector<PermissionKey> keys;
};

const std::vector<PermissionGroup>& permission_catalogue();
bool is_known_permission(std::string_view key);  // "*" included

// Keys a new staff member starts with.
inline constexpr std::string_view kDefaultStaffPermission = "stats:my-performance";

}  // namespace korva::server
