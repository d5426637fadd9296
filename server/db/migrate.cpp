#include "db/migrate.hpp"

#include <algorithm>
#include <chrono>
#include <set>

namespace korva::server {
namespace {

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

std::int64_t unix_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

std::vector<std::string> migration_statements(std::string_view sql, Dialect dialect) {
  std::string text(sql);
  replace_all(
      text, "{{id}}",
      dialect == Dialect::kSqlite ? "INTEGER PRIMARY KEY AUTOINCREMENT" : "BIGSERIAL PRIMARY KEY");
  replace_all(text, "{{blob}}", dialect == Dialect::kSqlite ? "BLOB" : "BYTEA");
  // After the closing parenthesis of a table whose primary key is its only index.
  replace_all(text, "{{without_rowid}}", dialect == Dialect::kSqlite ? " WITHOUT ROWID" : "");
  // After TEXT: compared byte by byte (SQLite's default; "C" on PostgreSQL), so a prefix is
  // one contiguous range of an index whatever the database's locale.
  replace_all(text, "{{bytewise}}", dialect == Dialect::kSqlite ? "" : " COLLATE \"C\"");
  // Before a statement of one line that only SQLite runs (on PostgreSQL the line becomes a
  // comment): an index whose upkeep PostgreSQL pays more for than it reads back.
  replace_all(text, "{{sqlite_only}}", dialect == Dialect::kSqlite ? "" : "-- ");
  std::vector<std::string> statements;
  std::string current;
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line.compare(first, 2, "--") == 0) continue;
    const auto last = line.find_last_not_of(" \t\r");
    current += line.substr(0, last + 1);
    if (line[last] == ';') {
      current.pop_back();
      statements.push_back(current);
      current.clear();
    } else {
      current += '\n';
    }
  }
  if (current.find_first_not_of(" \t\r\n") != std::string::npos) statements.push_back(current);
  return statements;
}

korva::Result<int> migrate(Database& db, const std::vector<Migration>& migrations) {
  std::vector<Migration> ordered = migrations;
  std::sort(ordered.begin(), ordered.end(),
            [](const Migration& a, const Migration& b) { return a.version < b.version; });
  std::set<int> seen;
  for (const auto& m : ordered) {
    if (!seen.insert(m.version).second) {
      return korva::fail("迁移编号重复：" + std::to_string(m.version) + "（" + std::string(m.name) +
                         "）");
    }
  }
  int applied = 0;
  std::string current = "schema_migrations";
  try {
    soci::session sql(db.pool());
    sql << "CREATE TABLE IF NOT EXISTS schema_migrations (version BIGINT PRIMARY KEY, "
           "name TEXT NOT NULL, applied_at BIGINT NOT NULL)";
    for (const auto& m : ordered) {
      current = std::string(m.name);
      WriteTx tx(sql, db.dialect());
      if (db.dialect() == Dialect::kPostgres) {
        // Two servers starting together must not apply the same migration twice.
        sql << "SELECT pg_advisory_xact_lock(7270001)";
      }
      long long done = 0;
      const long long version = m.version;
      sql << "SELECT COUNT(*) FROM schema_migrations WHERE version = :v", soci::use(version),
          soci::into(done);
      if (done > 0) continue;
      for (const auto& statement : migration_statements(m.sql, db.dialect())) sql << statement;
      const std::string name(m.name);
      const long long now = unix_now();
      sql << "INSERT INTO schema_migrations (version, name, applied_at) VALUES (:v, :n, :t)",
          soci::use(version), soci::use(name), soci::use(now);
      tx.commit();
      ++applied;
    }
  } catch (const std::exception& e) {
    return korva::prefixed("数据库迁移失败（" + current + "）：", e.what());
  }
  return applied;
}

}  // namespace korva::server
