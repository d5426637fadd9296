#include "db/database.hpp"

#include <soci/postgresql/soci-postgresql.h>
#include <soci/sqlite3/soci-sqlite3.h>

namespace korva::server {
namespace {

bool starts_with(const std::string& text, std::string_view prefix) {
  return text.rfind(prefix, 0) == 0;
}

std::string without_password(const std::string& url) {
  // postgresql://user:secret@host/db -> postgresql://user:***@host/db
  const auto scheme = url.find("://");
  const auto at = url.find('@');
  if (scheme == std::string::npos || at == std::string::npos) return url;
  const auto colon = url.find(':', scheme + 3);
  if (colon == std::string::npos || colon > at) return url;
  return url.substr(0, colon + 1) + "***" + url.substr(at);
}

}  // namespace

korva::Result<DbUrl> parse_db_url(const std::string& url, const std::filesystem::path& data_dir) {
  if (url.empty() || starts_with(url, "sqlite:")) {
    std::filesystem::path file = url.empty() ? data_dir / "korva.db" : std::filesystem::path(url.substr(7));
    if (file.empty()) return korva::fail("数据库地址有误：sqlite: 后缺少文件路径");
    const auto text = file.string();
    if (text.find_first_of(" '\"") != std::string::npos) {
      return korva::fail("数据库地址有误：SQLite 文件路径不能含有空格或引号");
    }
    // timeout: seconds a writer waits for the lock held by another connection.
    return DbUrl{Dialect::kSqlite, "db=" + text + " timeout=10 shared_cache=false", "sqlite:" + text};
  }
  if (starts_with(url, "postgresql://") || starts_with(url, "postgres://")) {
    return DbUrl{Dialect::kPostgres, url, without_password(url)};
  }
  return korva::fail("数据库地址有误：只支持 sqlite:路径 或 postgresql://…");
}

Database::Database(Dialect dialect, std::string display, std::size_t size)
    : dialect_(dialect),
      display_(std::move(display)),
      size_(size),
      pool_(std::make_unique<soci::connection_pool>(size)) {}

Database::~Database() = default;

korva::Result<std::unique_ptr<Database>> Database::open(const DbUrl& url, std::size_t pool_size) {
  if (pool_size == 0) pool_size = 1;
  std::unique_ptr<Database> db(new Database(url.dialect, url.display, pool_size));
  try {
    for (std::size_t i = 0; i < pool_size; ++i) {
      soci::session& sql = db->pool_->at(i);
      if (url.dialect == Dialect::kSqlite) {
        sql.open(*soci::factory_sqlite3(), url.connect);
        sql << "PRAGMA journal_mode=WAL";
        sql << "PRAGMA foreign_keys=ON";
        sql << "PRAGMA synchronous=NORMAL";
      } else {
        sql.open(*soci::factory_postgresql(), url.connect);
        sql << "SET TIME ZONE 'UTC'";
      }
    }
  } catch (const std::exception& e) {
    return korva::prefixed("打开数据库失败：", e.what());
  }
  return db;
}

WriteTx::WriteTx(soci::session& sql, Dialect dialect) : sql_(sql) {
  sql_ << (dialect == Dialect::kSqlite ? "BEGIN IMMEDIATE" : "BEGIN");
}

WriteTx::~WriteTx() {
  if (!open_) return;
  try {
    sql_ << "ROLLBACK";
  } catch (...) {  // NOLINT(bugprone-empty-catch): the connection is gone; nothing to undo
  }
}

void WriteTx::commit() {
  sql_ << "COMMIT";
  open_ = false;
}

}  // namespace korva::server
