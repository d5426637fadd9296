#pragma once
// The table of contents of a backup archive (`korva-backup.json` inside the ZIP file): which
// files it holds, with their sizes and SHA-256 sums. A restore reads nothing the manifest does
// not list, and only names of the shapes below, so an archive cannot write outside the
// folder it is restored into.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "korva/result.hpp"

namespace korva::server {

inline constexpr std::string_view kManifestName = "korva-backup.json";
inline constexpr std::string_view kDatabaseEntry = "korva.db";
inline constexpr std::string_view kUploadsPrefix = "uploads/";
inline constexpr int kBackupFormatVersion = 1;
// Each file at most 1 TB; the manifest itself at most 64 MB (about 400 000 uploads).
inline constexpr std::uint64_t kMaxEntryBytes = std::uint64_t{1} << 40;
inline constexpr std::uint64_t kMaxManifestBytes = std::uint64_t{64} << 20;

struct BackupEntry {
  std::string name;  // "korva.db" or "uploads/<store>/<yyyymm>/<hex>.<ext>"
  std::uint64_t size = 0;
  std::string sha256;  // lower-case hex
};

struct BackupManifest {
  std::int64_t created_at = 0;  // Unix seconds
  std::string database = "sqlite";
  std::vector<BackupEntry> entries;
};

// "korva.db", or "uploads/" followed by the name of a stored upload.
bool is_backup_entry_name(std::string_view name);

std::string manifest_json(const BackupManifest& manifest);

// Reads a manifest; refuses another format or version, unknown or repeated names, a size
// beyond the limit, a malformed sum, and a manifest without the database.
korva::Result<BackupManifest> parse_manifest(std::string_view text);

}  // namespace korva::server
