#include "db/database.hpp"

#include <soci/postgresql/soci-postgresql.h>
#include <soci/sqlite3/soci-sqlite3.h>
#include <spdlog/spdlog.h>

#include <optional>
#include <string_view>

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

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> percent_decode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size() || hex_value(text[i + 1]) < 0 || hex_value(text[i + 2]) < 0)
      return std::nullopt;
    out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
    i += 2;
  }
  return out;
}

// libpq keyword/value form: key='value' with quotes and backslashes escaped.
void add_keyword(std::string& out, std::string_view key, std::string_view value) {
  if (!out.empty()) out += ' ';
  out += key;
  out += "='";
  for (const char c : value) {
    if (c == '\\' || c == '\'') out += '\\';
    out += c;
  }
  out += '\'';
}

// postgresql://[user[:password]@]host[:port][/dbname][?key=value&...] -> libpq keywords.
korva::Result<std::string> postgres_keywords(const std::string& url) {
  const auto rest = std::string_view(url).substr(url.find("://") + 3);
  const auto slash = rest.find('/');
  const auto question = rest.find('?');
  const auto authority = rest.substr(0, std::min(slash, question));
  std::string_view database;
  std::string_view query;
  if (slash != std::string_view::npos) {
    database = rest.substr(slash + 1, question == std::string_view::npos ? std::string_view::npos
                                                                         : question - slash - 1);
  }
  if (question != std::string_view::npos) query = rest.substr(question + 1);
  std::string out;
  auto host_port = authority;
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    const auto userinfo = authority.substr(0, at);
    host_port = authority.substr(at + 1);
    const auto colon = userinfo.find(':');
    const auto user = percent_decode(userinfo.substr(0, colon));
    if (!user) return korva::fail("数据库地址有误：用户名编码有误");
    if (!user->empty()) add_keyword(out, "user", *user);
    if (colon != std::string_view::npos) {
      const auto password = percent_decode(userinfo.substr(colon + 1));
      if (!password) return korva::fail("数据库地址有误：密码编码有误");
      add_keyword(out, "password", *password);
    }
  }
  std::string_view host = host_port;
  std::string_view port;
  if (!host_port.empty() && host_port.front() == '[') {
    const auto close = host_port.find(']');
    if (close == std::string_view::npos) return korva::fail("数据库地址有误：IPv6 地址缺少 ]");
    host = host_port.substr(1, close - 1);
    if (close + 1 < host_port.size() && host_port[close + 1] == ':')
      port = host_port.substr(close + 2);
  } else if (const auto colon = host_port.rfind(':'); colon != std::string_view::npos) {
    host = host_port.substr(0, colon);
    port = host_port.substr(colon + 1);
  }
  if (!host.empty()) add_keyword(out, "host", host);
  if (!port.empty()) {
    if (port.find_first_not_of("0123456789") != std::string_view::npos)
      return korva::fail("数据库地址有误：端口应为数字");
    add_keyword(out, "port", port);
  }
  if (!database.empty()) {
    const auto name = percent_decode(database);
    if (!name) return korva::fail("数据库地址有误：数据库名编码有误");
    add_keyword(out, "dbname", *name);
  }
  while (!query.empty()) {
    const auto amp = query.find('&');
    const auto pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    const auto eq = pair.find('=');
    if (eq == std::string_view::npos || eq == 0)
      return korva::fail("数据库地址有误：参数应为 key=value");
    const auto key = pair.substr(0, eq);
    if (key.find_first_not_of("abcdefghijklmnopqrstuvwxyz_") != std::string_view::npos) {
      return korva::fail("数据库地址有误：参数名有误");
    }
    const auto value = percent_decode(pair.substr(eq + 1));
    if (!value) return korva::fail("数据库地址有误：参数编码有误");
    add_keyword(out, key, *value);
  }
  return out;
}

}  // namespace

korva::Result<DbUrl> parse_db_url(const std::string& url, const std::filesystem::path& data_dir) {
  if (url.empty() || starts_with(url, "sqlite:")) {
    std::filesystem::path file =
        url.empty() ? data_dir / "korva.db" : std::filesystem::path(url.substr(7));
    if (file.empty()) return korva::fail("数据库地址有误：sqlite: 后缺少文件路径");
    const auto text = file.string();
    if (text.find_first_of(" '\"") != std::string::npos) {
      return korva::fail("数据库地址有误：SQLite 文件路径不能含有空格或引号");
    }
    // timeout: seconds a writer waits for the lock held by another connection.
    return DbUrl{Dialect::kSqlite, "db=" + text + " timeout=10 shared_cache=false",
                 "sqlite:" + text};
  }
  if (starts_with(url, "postgresql://") || starts_with(url, "postgres://")) {
    auto keywords = postgres_keywords(url);
    if (!keywords) return korva::fail(keywords.error());
    return DbUrl{Dialect::kPostgres, *keywords, without_password(url)};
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
        sql << "SET client_min_messages TO WARNING";
      }
    }
  } catch (const std::exception& e) {
    return korva::prefixed("打开数据库失败：", e.what());
  }
  return db;
}

soci::session& Database::pooled(soci::session& lease) {
  for (std::size_t i = 0; i < size_; ++i) {
    if (pool_->at(i).get_backend() == lease.get_backend()) return pool_->at(i);
  }
  return lease;
}

bool is_transient(const soci::soci_error& error) {
  if (const auto* sqlite = dynamic_cast<const soci::sqlite3_soci_error*>(&error)) {
    const int primary = sqlite->result() & 0xff;
    return primary == 5 || primary == 6;  // SQLITE_BUSY, SQLITE_LOCKED
  }
  if (const auto* postgres = dynamic_cast<const soci::postgresql_soci_error*>(&error)) {
    const std::string state = postgres->sqlstate();
    // deadlock_detected, serialization_failure, lock_not_available
    return state == "40P01" || state == "40001" || state == "55P03";
  }
  return false;
}

WriteTx::WriteTx(soci::session& sql, Dialect dialect) : sql_(sql), dialect_(dialect) {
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

Savepoint::Savepoint(WriteTx& tx) : sql_(tx.sql()) { sql_ << "SAVEPOINT korva_part"; }

Savepoint::~Savepoint() {
  if (!open_) return;
  try {
    sql_ << "ROLLBACK TO SAVEPOINT korva_part";
    sql_ << "RELEASE SAVEPOINT korva_part";
  } catch (const std::exception& e) {
    spdlog::error("rolling back a savepoint failed: {}", e.what());
  }
}

void Savepoint::release() {
  sql_ << "RELEASE SAVEPOINT korva_part";
  open_ = false;
}

}  // namespace korva::server
