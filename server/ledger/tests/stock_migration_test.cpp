// The stock documents' migration over a database the product catalogue filled before it: no
// document or movement is lost or changed, every product's movement counts are the ledger's,
// the journal still sums to each stock, and the writer keeps the counts from then on.
#include <gtest/gtest.h>
#include <soci/soci.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <tuple>

#include "core/crypto.hpp"
#include "core/trusted_scopes.hpp"
#include "db/migrate.hpp"
#include "db/row_reader.hpp"
#include "korva_source_dir.h"
#include "ledger/stock_ledger.hpp"

namespace korva::server {
namespace {

constexpr int kStockMigration = 230;

std::string fixture(const std::string& name) {
  std::ifstream in(std::filesystem::path(KORVA_SERVER_SOURCE_DIR) / "tests" / "fixtures" / name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every movement as a tuple of its columns, by id.
using MovementRow = std::tuple<std::int64_t, std::int64_t, std::int64_t, std::int64_t, std::string,
                               std::string, std::int64_t, std::int64_t, std::int64_t>;

std::vector<MovementRow> movements(soci::session& sql) {
  std::vector<MovementRow> out;
  soci::rowset<soci::row> rows =
      (sql.prepare << "SELECT id, store_id, document_id, product_id, direction, sub_type, "
                      "quantity, price_cents, stock_after FROM stock_movements ORDER BY id");
  for (const auto& raw : rows) {
    const RowReader r(raw);
    out.emplace_back(r.integer(0), r.integer(1), r.integer(2), r.integer(3), r.text(4), r.text(5),
                     r.integer(6), r.integer(7), r.integer(8));
  }
  return out;
}

std::int64_t number(soci::session& sql, const std::string& query) {
  long long value = 0;
  sql << query, soci::into(value);
  return value;
}

class StockMigration : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(crypto_init());
    dir_ = std::filesystem::temp_directory_path() / ("korva-stock-migration-" + random_hex(6));
    std::filesystem::create_directories(dir_);
    // Two connections: the test reads on one while the migration takes the other.
    auto db = Database::open(*parse_db_url("", dir_), 2);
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

TEST_F(StockMigration, KeepsEveryMovementAndCountsThem) {
  std::vector<Migration> before;
  for (const auto& m : embedded_migrations()) {
    if (m.version < kStockMigration) before.push_back(m);
  }
  ASSERT_TRUE(migrate(*db_, before));
  {
    soci::session sql(db_->pool());
    const auto text = fixture("stock_journal_before_0230.sql");
    ASSERT_FALSE(text.empty());
    for (const auto& statement : migration_statements(text, Dialect::kSqlite)) sql << statement;
  }
  soci::session sql(db_->pool());
  const auto old_movements = movements(sql);
  ASSERT_EQ(old_movements.size(), 7u);
  const auto documents = number(sql, "SELECT COUNT(*) FROM stock_documents");

  ASSERT_TRUE(migrate(*db_));
  EXPECT_EQ(movements(sql), old_movements);
  EXPECT_EQ(number(sql, "SELECT COUNT(*) FROM stock_documents"), documents);

  // Per product: counts by direction equal the ledger's rows, the journal sums to the stock.
  const std::map<std::int64_t, std::tuple<std::int64_t, std::int64_t, std::int64_t>> expected = {
      {1, {2, 1, 9}}, {2, {1, 1, 0}}, {3, {0, 0, 0}},
      {4, {1, 0, 2}}, {5, {1, 0, 7}}, {6, {0, 0, 0}},
  };
  soci::rowset<soci::row> rows =
      (sql.prepare << "SELECT p.id, p.stock_moves_in, p.stock_moves_out, p.stock, "
                      "(SELECT COALESCE(SUM(CASE WHEN m.direction = 'in' THEN m.quantity ELSE "
                      "-m.quantity END), 0) FROM stock_movements m WHERE m.product_id = p.id) "
                      "FROM products p ORDER BY p.id");
  std::size_t seen = 0;
  for (const auto& raw : rows) {
    const RowReader r(raw);
    const auto& [in, out, stock] = expected.at(r.integer(0));
    EXPECT_EQ(r.integer(1), in) << "product " << r.integer(0);
    EXPECT_EQ(r.integer(2), out) << "product " << r.integer(0);
    EXPECT_EQ(r.integer(3), stock) << "product " << r.integer(0);
    EXPECT_EQ(r.integer(4), stock) << "product " << r.integer(0);
    ++seen;
  }
  EXPECT_EQ(seen, expected.size());

  // The writer counts from there on, and numbers new documents past the old ones.
  {
    WriteTx tx(sql, db_->dialect());
    const auto posted =
        ledger::post_stock(tx, TrustedScopes::store(1, 1),
                           {.direction = ledger::Direction::kOut,
                            .sub_type = std::string(ledger::kStockDamage),
                            .occurred_at = 1700001000,
                            .lines = {{.product_id = 1, .quantity = 4, .price_cents = 850}}},
                           ledger::StockFloor::kZero, 1700001000, "Asia/Shanghai");
    EXPECT_EQ(posted.order_no, "CK20231115000008");
    tx.commit();
  }
  EXPECT_EQ(number(sql, "SELECT stock_moves_out FROM products WHERE id = 1"), 2);
  EXPECT_EQ(number(sql, "SELECT stock FROM products WHERE id = 1"), 5);
}

}  // namespace
}  // namespace korva::server
