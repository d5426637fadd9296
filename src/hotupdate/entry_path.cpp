/*
 * Checks a zip entry name piece by piece. It rejects NUL bytes and rooted names, then walks the
 * "/"-separated components, counting depth so no ".." climbs above the top, and rebuilds the path
 * from the kept components.
 */
#include "hotupdate/entry_path.hpp"

namespace korva::hotupdate {
namespace {

bool has_drive_prefix(std::string_view name) {
  if (name.size() < 2 || name[1] != ':') return false;
  const char letter = name[0];
  return (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
}

}  // namespace

std::optional<std::string> safe_entry_path(std::string_view name) {
  if (name.find('\0') != std::string_view::npos) return std::nullopt;
  if (name.starts_with('/') || name.starts_with('\\') || has_drive_prefix(name)) {
    return std::nullopt;
  }
  std::string path;
  int depth = 0;
  std::size_t start = 0;
  // Using <= lets the last component be read, even an empty one after a trailing "/"; an empty
  // name yields "".
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view component = name.substr(start, end - start);
    start = end + 1;
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      // depth counts kept names minus "..": "a/../b" passes, and "a/../../x" fails at the second
      // "..".
      if (depth == 0) return std::nullopt;
      --depth;
    } else {
      ++depth;
    }
    if (!path.empty()) path.push_back('/');
    path.append(component);
  }
  return path;
}

bool names_directory(std::string_view name) { return name.ends_with('/') || name.ends_with('\\'); }

}  // namespace korva::hotupdate
