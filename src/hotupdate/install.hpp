#pragma once
// Installing an interface package (a zip archive held in memory) into the hot-update root.
#include <filesystem>
#include <functional>
#include <string_view>

#include "hotupdate/limits.hpp"
#include "korva/result.hpp"

namespace korva::hotupdate {

// Points an install passes, in this order. Tests stop the process at them to check that
// the root always keeps a complete interface to serve.
enum class InstallStep {
  entry_written,  // after each extracted file (the staging folder is incomplete)
  staged,         // every entry extracted, index.html present, version.json in place
  switched,       // the staging folder renamed to the version folder; marker not yet written
  marked,         // current.json names the new version; not yet pruned
};

using InstallObserver = std::function<void(InstallStep)>;

// Extracts the archive into <root>/<version>.tmp, checks for index.html, writes a
// version.json if the package has none, moves the staging folder into place as
// <root>/<version>, writes current.json and prunes older versions. Blocking file work:
// never call it on the main thread. Fails with the interface's message (fixed Chinese
// prefix and the cause).
//
// The move into place never leaves the version folder missing: when a folder of that
// version already exists, the two are exchanged in one step (renameat2 RENAME_EXCHANGE)
// and the old tree is removed afterwards; only where the file system cannot exchange is the
// old folder removed first.
//
// Size limits: a package whose central directory holds more entries than the cap, or whose
// entries' stated sizes add up to more than the unpacked cap, is refused before any entry is
// written. While writing, an entry that inflates beyond its stated size, or a total beyond the
// cap, stops the install. Both fail with "解压文件失败：…" and remove the staging folder.
Status install_package(const std::filesystem::path& root, std::string_view version,
                       std::string_view archive, const InstallObserver& observer = nullptr,
                       const PackageLimits& limits = {});

}  // namespace korva::hotupdate
