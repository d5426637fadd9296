/*
 * Deletes old interface version folders under the root after an install, keeping the new version
 * and the last-sorting remaining candidate. The root is listed once, and real directories with
 * acceptable names are collected and sorted; every one but the last is removed. A listing error
 * stops the prune with nothing deleted, and removal errors are ignored.
 */
#include "hotupdate/prune.hpp"

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

#include "frontend/text.hpp"
#include "hotupdate/layout.hpp"

namespace korva::hotupdate {

void prune_versions(const std::filesystem::path& root, std::string_view new_version) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::directory_iterator it(root, ec);
  if (ec) return;
  std::vector<std::string> candidates;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return;
    std::error_code type_ec;
    if (it->symlink_status(type_ec).type() != fs::file_type::directory) continue;
    std::string name = it->path().filename().string();
    if (!frontend::is_valid_utf8(name) || name.ends_with(kStagingSuffix) || name == new_version)
      continue;
    candidates.push_back(std::move(name));
  }
  if (candidates.size() < 2) return;
  std::sort(candidates.begin(), candidates.end());  // char_traits<char> orders bytes unsigned
  candidates.pop_back();
  for (const auto& name : candidates) {
    std::error_code ignored;
    fs::remove_all(root / name, ignored);
  }
}

}  // namespace korva::hotupdate
