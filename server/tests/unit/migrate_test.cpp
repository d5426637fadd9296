// Migrations: dialect words, statement splitting, ordering and re-runs.
#include "db/migrate.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/crypto.hpp"

namespace korva::server {
namespace {

TEST(Migrations, StatementsPerDialect) {
  const auto sql =
      "-- a comment\nCREATE TABLE t (\n  id {{id}},\n  data {{blob}}\n);\n\nINSERT INTO t (data) "
      "VALUES (NULL);\n";
  const auto sqlite = migration_statements(sql, Dialect::kSqlite);
  ASSERT_EQ(sqlite.size(), 2u);
  EXPECT_EQ(sqlite[0], "CREATE TABLE t (\n  id INTEGER PRIMARY KEY AUTOINCREMENT,\n  data BLOB\n)");
  EXPECT_EQ(sqlite[1], "INSERT INTO t (data) VALUES (NULL)");
  const auto postgres = migration_statements(sql, Dialect::kPostgres);
  EXPECT_EQ(postgres[0], "CREATE TABLE t (\n  id BIGSERIAL PRIMARY KEY,\n  data BYTEA\n)");
}

TEST(Migrations, SqliteOnlyStatementsAreSkippedOnPostgres) {
  const auto sql =
      "CREATE TABLE t (a INT);\n{{sqlite_only}}CREATE INDEX t_a ON t (a);\nINSERT INTO t VALUES "
      "(1);\n";
  const auto sqlite = migration_statements(sql, Dialect::kSqlite);
  ASSERT_EQ(sqlite.size(), 3u);
  EXPECT_EQ(sqlite[1], "CREATE INDEX t_a ON t (a)");
  const auto postgres = migration_statements(sql, Dialect::kPostgres);
  ASSERT_EQ(postgres.size(), 2u);
  EXPECT_EQ(postgres[0], "CREATE TABLE t (a INT)");
  EXPECT_EQ(postgres[1], "INSERT INTO t VALUES (1)");
}

TEST(Migrations, EmbeddedVersionsAreUniqueAndStartAtOne) {
  const auto& list = embedded_migrations();
  ASSERT_FALSE(list.empty());
  std::set<int> versions;
  for (const auto& m : list) EXPECT_TRUE(versions.insert(m.version).second) << m.name;
  EXPECT_EQ(*versions.begin(), 1);
}

class MigrateDb : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(crypto_init());
    dir_ = std::filesystem::temp_directory_path() / ("korva-migrate-" + random_hex(6));
    std::filesystem::create_directories(dir_);
    auto db = Database::open(*parse_db_url("", dir_), 1);
    ASSERT_TRUE(db) << db.error();
    db_ = std::move(*db);
  }
  void TearDown() override {
    db_.reset();
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_;
  std::unique_ptr<Database> db_;
};

TEST_F(MigrateDb, AppliesOnceInNumberOrder) {
  const std::vector<Migration> list = {
      {2, "0002_b", "INSERT INTO a (n) VALUES (2);"},
      {1, "0001_a", "CREATE TABLE a (n INTEGER);"},
  };
  ASSERT_EQ(*migrate(*db_, list), 2);
  ASSERT_EQ(*migrate(*db_, list), 0);
  soci::session sql(db_->pool());
  long long rows = 0;
  sql << "SELECT COUNT(*) FROM a", soci::into(rows);
  EXPECT_EQ(rows, 1);
}

TEST_F(MigrateDb, RefusesDuplicateNumbersAndRollsBackFailures) {
  const auto duplicate = migrate(*db_, {{1, "0001_a", "SELECT 1;"}, {1, "0001_b", "SELECT 2;"}});
  ASSERT_FALSE(duplicate);
  EXPECT_NE(duplicate.error().find("迁移编号重复"), std::string::npos);

  const auto broken = migrate(*db_, {{1, "0001_a", "CREATE TABLE a (n INTEGER);\nNOT SQL;"}});
  ASSERT_FALSE(broken);
  EXPECT_NE(broken.error().find("0001_a"), std::string::npos);
  soci::session sql(db_->pool());
  long long tables = 0;
  sql << "SELECT COUNT(*) FROM sqlite_master WHERE name = 'a'", soci::into(tables);
  EXPECT_EQ(tables, 0) << "the failed migration left its table behind";
}

TEST(DbUrl, ParsesBothBackends) {
  EXPECT_EQ(parse_db_url("", "/data")->connect, "db=/data/korva.db timeout=10 shared_cache=false");
  EXPECT_EQ(parse_db_url("sqlite:/x/y.db", "/data")->display, "sqlite:/x/y.db");
  const auto pg =
      parse_db_url("postgresql://korva:s%40cret@127.0.0.1:5433/shop?sslmode=disable", "/data");
  ASSERT_TRUE(pg) << pg.error();
  EXPECT_EQ(pg->dialect, Dialect::kPostgres);
  EXPECT_EQ(pg->connect,
            "user='korva' password='s@cret' host='127.0.0.1' port='5433' dbname='shop' "
            "sslmode='disable'");
  EXPECT_EQ(pg->display, "postgresql://korva:***@127.0.0.1:5433/shop?sslmode=disable");
  EXPECT_EQ(parse_db_url("postgres://u@h/d", ".")->connect, "user='u' host='h' dbname='d'");
  EXPECT_EQ(parse_db_url("postgresql://u:it's@h/d", ".")->connect,
            "user='u' password='it\\'s' host='h' dbname='d'");
  EXPECT_FALSE(parse_db_url("mysql://x", "."));
  EXPECT_FALSE(parse_db_url("sqlite:/a b.db", "."));
  EXPECT_FALSE(parse_db_url("postgresql://h:port/d", "."));
  EXPECT_FALSE(parse_db_url("postgresql://h/d?bad key=1", "."));
}

}  // namespace
}  // namespace korva::server
