/*
 * Matches a request's Origin against the configured list. A "*" entry admits any non-empty origin,
 * and an empty origin is never allowed.
 */
#include "http/cors.hpp"

#include <algorithm>

namespace korva::server {

bool CorsPolicy::allows(std::string_view origin) const {
  if (origin.empty()) return false;
  return std::any_of(origins_.begin(), origins_.end(), [&](const std::string& allowed) {
    return allowed == "*" || allowed == origin;
  });
}

}  // namespace korva::server
