#pragma once
#include <filesystem>
#include <string_view>

namespace korva::hotupdate {

// After an install: of the version folders other than the new one (real folders, not
// symbolic links, with UTF-8 names not ending in ".tmp") keep only the one whose name
// sorts last byte by byte and remove the rest. Never fails; errors are ignored.
// Byte order is not version order: with 1.0.9 and 1.0.10 present, installing 1.0.11
// keeps 1.0.9.
void prune_versions(const std::filesystem::path& root, std::string_view new_version);

}  // namespace korva::hotupdate
