/*
 * Works on SQLite files through the C API, apart from the server's pool: each function opens its
 * own handle, which CloseDb closes when the DbHandle leaves scope. open() adds a busy timeout and
 * first_text() reads a single value. The exported functions combine them to copy a database with
 * the online backup API, to tell whether any store exists, and to read the newest recorded
 * migration.
 */
#include "db/sqlite_copy.hpp"

#include <sqlite3.h>

#include <memory>
#include <string>

namespace korva::server {
namespace {

struct CloseDb {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using DbHandle = std::unique_ptr<sqlite3, CloseDb>;

korva::Result<DbHandle> open(const std::filesystem::path& file, int flags) {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(file.c_str(), &raw, flags, nullptr);
  // Wrapped before rc is checked: a handle allocated on failure must still be closed, and its
  // message is more specific than the code's.
  DbHandle db(raw);
  if (rc != SQLITE_OK) {
    return korva::fail("无法打开数据库 " + file.string() + "：" +
                       (raw != nullptr ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)));
  }
  // A locked file is waited on for up to 30 000 ms before SQLITE_BUSY is returned.
  sqlite3_busy_timeout(db.get(), 30000);
  return db;
}

korva::Status exec(sqlite3* db, const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    // sqlite3_exec may give no message; the connection's error is used then, and sqlite3_free
    // accepts the null.
    std::string text = message != nullptr ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    return korva::fail(text);
  }
  return korva::ok_status();
}

// The first column of the first row of `sql` as text ("" when there is none).
korva::Result<std::string> first_text(sqlite3* db, const char* sql) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) {
    return korva::fail(sqlite3_errmsg(db));
  }
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt(raw, sqlite3_finalize);
  const int rc = sqlite3_step(stmt.get());
  // No row reads as "", so callers treat "" as absent.
  if (rc == SQLITE_DONE) return std::string();
  if (rc != SQLITE_ROW) return korva::fail(sqlite3_errmsg(db));
  const auto* text = sqlite3_column_text(stmt.get(), 0);
  return std::string(text != nullptr ? reinterpret_cast<const char*>(text) : "");
}

}  // namespace

korva::Status sqlite_online_copy(const std::filesystem::path& source,
                                 const std::filesystem::path& target) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(source, ec)) {
    return korva::fail("数据库文件不存在：" + source.string());
  }
  // The backup never writes over an existing file.
  if (std::filesystem::exists(target, ec)) return korva::fail("文件已存在：" + target.string());
  auto from = open(source, SQLITE_OPEN_READONLY);
  if (!from) return korva::fail(from.error());
  auto to = open(target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  if (!to) return korva::fail(to.error());

  sqlite3_backup* backup = sqlite3_backup_init(to->get(), "main", from->get(), "main");
  if (backup == nullptr) return korva::prefixed("备份数据库失败：", sqlite3_errmsg(to->get()));
  // All pages in one step: one read transaction, so the copy is one snapshot. A writer
  // holding the lock at that moment (rollback-journal mode) is waited for.
  int rc = SQLITE_OK;
  // Up to 600 tries 50 ms apart, about 30 s, while the source is busy or locked; any other code
  // ends the loop.
  for (int attempt = 0; attempt < 600; ++attempt) {
    rc = sqlite3_backup_step(backup, -1);
    if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED) break;
    sqlite3_sleep(50);
  }
  // Finished on every path so the backup's locks and memory are released before rc is judged.
  sqlite3_backup_finish(backup);
  if (rc != SQLITE_DONE) {
    return korva::prefixed("备份数据库失败：", sqlite3_errstr(rc));
  }
  // The copied pages carry the source's journal mode; DELETE leaves one file with no WAL beside
  // it.
  if (auto journal = exec(to->get(), "PRAGMA journal_mode=DELETE"); !journal) {
    return korva::prefixed("备份数据库失败：", journal.error());
  }
  auto check = first_text(to->get(), "PRAGMA quick_check");
  if (!check) return korva::prefixed("备份数据库失败：", check.error());
  // quick_check answers the single row "ok" when sound; otherwise the first row describes a
  // problem.
  if (*check != "ok") return korva::prefixed("备份的数据库未通过检查：", *check);
  return korva::ok_status();
}

korva::Result<bool> sqlite_has_stores(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return false;
  auto db = open(file, SQLITE_OPEN_READONLY);
  if (!db) return korva::fail(db.error());
  auto table = first_text(
      db->get(), "SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'stores'");
  if (!table) return korva::fail(table.error());
  // No stores table means no stores, not an error.
  if (table->empty()) return false;
  auto any = first_text(db->get(), "SELECT 1 FROM stores LIMIT 1");
  if (!any) return korva::fail(any.error());
  return !any->empty();
}

korva::Result<std::int64_t> sqlite_schema_version(const std::filesystem::path& file) {
  auto db = open(file, SQLITE_OPEN_READONLY);
  if (!db) return korva::fail(db.error());
  auto table = first_text(
      db->get(),
      "SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'schema_migrations'");
  if (!table) return korva::fail(table.error());
  // A database with no migration table has version 0.
  if (table->empty()) return std::int64_t{0};
  auto newest = first_text(db->get(), "SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
  if (!newest) return korva::fail(newest.error());
  try {
    // COALESCE makes an empty table read as "0"; text stoll cannot parse is reported as invalid.
    return static_cast<std::int64_t>(std::stoll(*newest));
  } catch (const std::exception&) {
    return korva::fail("数据库的迁移记录无效");
  }
}

}  // namespace korva::server
