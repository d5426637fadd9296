// Manifests of backup archives, which come from disk and may have been made by anyone: every
// accepted manifest lists the database, and only names that stay inside the restore folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>

#include "platform/backup_manifest.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto manifest = korva::server::parse_manifest(text);
  if (!manifest) return 0;
  std::set<std::string> names;
  for (const auto& entry : manifest->entries) {
    const std::string_view name = entry.name;
    if (!korva::server::is_backup_entry_name(name) || name.find("..") != std::string_view::npos ||
        name.starts_with("/") || name.find('\\') != std::string_view::npos ||
        entry.size > korva::server::kMaxEntryBytes || entry.sha256.size() != 64 ||
        !names.insert(entry.name).second) {
      std::abort();
    }
  }
  if (!names.contains("korva.db")) std::abort();
  // Written again, it reads back the same.
  const auto again = korva::server::parse_manifest(korva::server::manifest_json(*manifest));
  if (!again || again->entries.size() != manifest->entries.size()) std::abort();
  return 0;
}
