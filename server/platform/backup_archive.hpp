#pragma once
// Backup archives: one ZIP file (libzip) holding `korva-backup.json` (the manifest), the
// database copy `korva.db` and the uploads under `uploads/`. Writing checks nothing about the
// files; reading checks every name against the manifest and every file against its size and
// SHA-256 sum before the caller puts anything in place.
#include <filesystem>
#include <string>
#include <vector>

#include "korva/result.hpp"
#include "platform/backup_manifest.hpp"

namespace korva::server {

struct ArchiveFile {
  std::string name;            // name in the archive (is_backup_entry_name)
  std::filesystem::path path;  // file on disk
};

// Writes `files` and their manifest to `target` (through `target.part`, renamed when
// complete; readable by the owner only). Refuses an existing `target`.
korva::Result<BackupManifest> write_backup_archive(const std::filesystem::path& target,
                                                   const std::vector<ArchiveFile>& files,
                                                   std::int64_t created_at);

// Extracts the archive `source` into the empty folder `into` after checking it; answers
// its manifest. On failure `into` may hold part of the files (the caller removes it).
korva::Result<BackupManifest> extract_backup_archive(const std::filesystem::path& source,
                                                     const std::filesystem::path& into);

}  // namespace korva::server
