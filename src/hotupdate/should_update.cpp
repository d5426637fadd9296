#include "hotupdate/should_update.hpp"

#include "frontend/version_order.hpp"

namespace korva::hotupdate {

bool should_update(const FrontendManifest& manifest, std::string_view current,
                   std::string_view app_version) {
  if (!frontend::is_newer(manifest.version, current)) return false;
  if (!manifest.min_app_version) return true;
  const std::string_view minimum = *manifest.min_app_version;
  if (!frontend::is_semantic_version(minimum) || !frontend::is_semantic_version(app_version)) {
    return true;
  }
  // Both read as semantic versions, so is_newer orders them by semantic precedence.
  return !frontend::is_newer(minimum, app_version);
}

}  // namespace korva::hotupdate
