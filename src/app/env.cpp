/*
 * Both environments look a variable up, in the process environment or in the map, and return it
 * only when it is valid UTF-8, so callers treat bad bytes as unset.
 */
#include "app/env.hpp"

#include <cstdlib>

#include "frontend/text.hpp"

namespace korva::app {

std::optional<std::string> ProcessEnvironment::get(const std::string& name) const {
  const char* value = std::getenv(name.c_str());  // NOLINT(concurrency-mt-unsafe): never set
  if (value == nullptr) return std::nullopt;
  // The value is copied into a string before it is checked.
  std::string text(value);
  if (!frontend::is_valid_utf8(text)) return std::nullopt;
  return text;
}

std::optional<std::string> MapEnvironment::get(const std::string& name) const {
  const auto it = vars_.find(name);
  if (it == vars_.end() || !frontend::is_valid_utf8(it->second)) return std::nullopt;
  return it->second;
}

}  // namespace korva::app
