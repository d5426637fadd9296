// korva-server restore: puts a backup archive in place of the data directory's database and
// uploads. The archive is checked whole before anything is moved; a database that holds
// stores, or uploads, are replaced only with --force, and what was there is kept aside.
#include <spdlog/spdlog.h>

#include <chrono>
#include <ctime>
#include <iostream>

#include "cli/commands.hpp"
#include "cli/integrity.hpp"
#include "cli/open_database.hpp"
#include "core/crypto.hpp"
#include "db/database.hpp"
#include "db/migrate.hpp"
#include "db/sqlite_copy.hpp"
#include "platform/backup_archive.hpp"

namespace korva::server::cli {
namespace {

bool has_entries(const std::filesystem::path& dir) {
  std::error_code ec;
  return std::filesystem::is_directory(dir, ec) &&
         std::filesystem::directory_iterator(dir, ec) != std::filesystem::directory_iterator();
}

std::string stamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

// Removes the staging folder however the restore ends.
struct Staging {
  std::filesystem::path dir;
  ~Staging() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

// Moves `path` into `aside` if it exists.
korva::Status move_aside(const std::filesystem::path& path, const std::filesystem::path& aside) {
  std::error_code ec;
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) {
    return korva::ok_status();
  }
  std::filesystem::create_directories(aside, ec);
  if (!ec) std::filesystem::rename(path, aside / path.filename(), ec);
  if (ec) return korva::fail("无法移开 " + path.string() + "：" + ec.message());
  return korva::ok_status();
}

}  // namespace

int restore(const RestoreOptions& options) {
  auto url = parse_db_url(options.db.db_url, options.db.data_dir);
  if (!url) {
    spdlog::error("{}", url.error());
    return 2;
  }
  if (url->dialect != Dialect::kSqlite) {
    spdlog::error("PostgreSQL 数据库请用 pg_restore 恢复（见 server/README.md 的“备份与恢复”）");
    return 2;
  }
  const auto& data_dir = options.db.data_dir;
  const auto db_file = sqlite_file(options.db);
  const auto uploads = data_dir / "uploads";
  std::error_code ec;
  std::filesystem::create_directories(data_dir, ec);
  if (ec) {
    spdlog::error("无法创建数据目录 {}：{}", data_dir.string(), ec.message());
    return 1;
  }

  // 1. The target: refused when it holds data, unless asked.
  auto has_stores = sqlite_has_stores(db_file);
  if (!has_stores) {
    spdlog::error("无法读取现有数据库 {}：{}", db_file.string(), has_stores.error());
    if (!options.force) return 1;
  }
  const bool occupied = (has_stores && *has_stores) || has_entries(uploads);
  if (occupied && !options.force) {
    spdlog::error(
        "{} 已有数据（门店或上传文件）：恢复会替换它们。确认替换请加 "
        "--force（原有文件会移到数据目录下的 "
        "before-restore-日期 文件夹）",
        data_dir.string());
    return 1;
  }

  // 2. The archive, extracted and checked beside the target.
  const Staging staging{data_dir / (".restore-" + random_hex(8))};
  auto manifest = extract_backup_archive(options.from, staging.dir);
  if (!manifest) {
    spdlog::error("{}", manifest.error());
    return 1;
  }
  const auto staged_db = staging.dir / kDatabaseEntry;
  auto version = sqlite_schema_version(staged_db);
  if (!version) {
    spdlog::error("备份中的数据库无法读取：{}", version.error());
    return 1;
  }
  std::int64_t known = 0;
  for (const auto& m : embedded_migrations()) known = std::max<std::int64_t>(known, m.version);
  if (*version > known) {
    spdlog::error("备份来自更新版本的 korva-server（数据库版本 {}，本程序只到 {}）：请先升级",
                  *version, known);
    return 1;
  }

  // 3. What is there goes aside (never deleted), then the backup takes its place.
  const auto aside = data_dir / ("before-restore-" + stamp());
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    auto file = db_file;
    file += suffix;
    if (auto moved = move_aside(file, aside); !moved) {
      spdlog::error("{}", moved.error());
      return 1;
    }
  }
  if (auto moved = move_aside(uploads, aside); !moved) {
    spdlog::error("{}", moved.error());
    return 1;
  }
  std::filesystem::create_directories(db_file.parent_path().empty() ? "." : db_file.parent_path(),
                                      ec);
  std::filesystem::rename(staged_db, db_file, ec);
  if (!ec && std::filesystem::exists(staging.dir / "uploads")) {
    std::filesystem::rename(staging.dir / "uploads", uploads, ec);
  }
  if (ec) {
    spdlog::error("无法放入恢复的文件：{}（原有文件在 {}）", ec.message(), aside.string());
    return 1;
  }
  std::cout << "已恢复 " << options.from.string() << "（" << manifest->entries.size() - 1
            << " 个上传文件）到 " << data_dir.string() << "\n";
  if (std::filesystem::exists(aside, ec)) std::cout << "原有文件已移到 " << aside.string() << "\n";

  // 4. Migrations (a backup of an older version) and the integrity check.
  auto db = open_database(options.db, 1);
  if (!db) return 1;
  return report_integrity(*db, std::cout) ? 0 : 1;
}

}  // namespace korva::server::cli
