// korva-server backup: the database (SQLite's online backup API, consistent while servers
// write) and the uploads as one archive; with --to-dir, dated archives of which the newest
// --keep stay.
#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <iostream>

#include "cli/commands.hpp"
#include "cli/open_database.hpp"
#include "db/database.hpp"
#include "db/sqlite_copy.hpp"
#include "platform/backup_archive.hpp"
#include "platform/upload_store.hpp"

namespace korva::server::cli {
namespace {

constexpr std::string_view kDatedPrefix = "korva-backup-";
constexpr std::string_view kDatedSuffix = ".zip";

// Local-time stamp with zero-padded fields in the form korva-backup-YYYYMMDD-HHMMSS.zip, so names
// sort by time as plain strings; prune depends on this.
std::string dated_name(std::time_t now) {
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  return std::string(kDatedPrefix) + stamp + std::string(kDatedSuffix);
}

// Every stored upload under `root`, in name order (other files, such as unfinished ".part"
// files, are not part of a backup).
std::vector<ArchiveFile> upload_files(const std::filesystem::path& root) {
  std::vector<ArchiveFile> out;
  std::error_code ec;
  // A missing uploads folder is not an error; the backup then holds only the database.
  if (!std::filesystem::is_directory(root, ec)) return out;
  // Iteration stops at the first error code instead of throwing. Entries that are not regular
  // files, or that are symlinks, are skipped.
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
    const auto relative = it->path().lexically_relative(root).generic_string();
    // Entry names are the uploads prefix plus the forward-slash relative path, so archive names do
    // not depend on the platform's separator.
    if (UploadStore::is_upload_name(relative))
      out.push_back({std::string(kUploadsPrefix) + relative, it->path()});
  }
  // Sorting by entry name makes the archive order independent of directory iteration order.
  std::sort(out.begin(), out.end(),
            [](const ArchiveFile& a, const ArchiveFile& b) { return a.name < b.name; });
  return out;
}

// Removes the oldest dated backups in `dir` beyond the newest `keep`.
void prune(const std::filesystem::path& dir, std::size_t keep) {
  std::vector<std::filesystem::path> dated;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    const auto name = entry.path().filename().string();
    if (name.starts_with(kDatedPrefix) && name.ends_with(kDatedSuffix) && entry.is_regular_file(ec))
      dated.push_back(entry.path());
  }
  if (dated.size() <= keep) return;
  std::sort(dated.begin(), dated.end());
  // With keep 3 and five dated files, indices 0 and 1, the two oldest by name, are removed. A
  // failed removal only warns, and the loop continues.
  for (std::size_t i = 0; i + keep < dated.size(); ++i) {
    std::filesystem::remove(dated[i], ec);
    if (ec) {
      spdlog::warn("无法删除旧备份 {}：{}", dated[i].string(), ec.message());
    } else {
      std::cout << "已删除旧备份 " << dated[i].string() << "\n";
    }
  }
}

}  // namespace

int backup(const BackupOptions& options) {
  auto url = parse_db_url(options.db.db_url, options.db.data_dir);
  if (!url) {
    spdlog::error("{}", url.error());
    return 2;
  }
  // Only SQLite is backed up here. For other dialects the command logs where the uploads folder is
  // and exits with 2, the same code as a bad URL.
  if (url->dialect != Dialect::kSqlite) {
    spdlog::error(
        "PostgreSQL 数据库请用 pg_dump 备份（见 server/README.md 的“备份与恢复”），上传文件夹 {} "
        "另行复制",
        (options.db.data_dir / "uploads").string());
    return 2;
  }
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::filesystem::path target = options.to;
  std::error_code ec;
  if (!options.to_dir.empty()) {
    std::filesystem::create_directories(options.to_dir, ec);
    if (ec) {
      spdlog::error("无法创建备份文件夹 {}：{}", options.to_dir.string(), ec.message());
      return 1;
    }
    target = options.to_dir / dated_name(seconds);
  }
  // An existing archive is never overwritten. With --to-dir this check trips only when two backups
  // start in the same second.
  if (std::filesystem::exists(target, ec)) {
    spdlog::error("备份文件已存在：{}", target.string());
    return 1;
  }

  // The database is first copied beside the target as <target>.db.part. A leftover from an earlier
  // run is removed beforehand, and the copy is deleted again whether archiving succeeds or not.
  auto copy = target;
  copy += ".db.part";
  std::filesystem::remove(copy, ec);
  if (auto copied = sqlite_online_copy(sqlite_file(options.db), copy); !copied) {
    std::filesystem::remove(copy, ec);
    spdlog::error("{}", copied.error());
    return 1;
  }
  std::vector<ArchiveFile> files = {{std::string(kDatabaseEntry), copy}};
  auto uploads = upload_files(options.db.data_dir / "uploads");
  const std::size_t upload_count = uploads.size();
  files.insert(files.end(), std::make_move_iterator(uploads.begin()),
               std::make_move_iterator(uploads.end()));
  auto written = write_backup_archive(target, files, seconds);
  std::filesystem::remove(copy, ec);
  if (!written) {
    spdlog::error("{}", written.error());
    return 1;
  }
  std::cout << "备份完成：" << target.string() << "（数据库 " << written->entries.front().size
            << " 字节，上传文件 " << upload_count << " 个）\n";
  // Pruning runs only after a successful write, so the new archive counts among the kept ones.
  if (!options.to_dir.empty() && options.keep > 0) prune(options.to_dir, options.keep);
  return 0;
}

}  // namespace korva::server::cli
