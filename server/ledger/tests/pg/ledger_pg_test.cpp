// The ledger writers on PostgreSQL with two connections at once, as two tills of one store:
// rows are locked in id order, so opposite orders wait instead of deadlocking, and the
// conditional writers never let two tills overdraw one member.
#include <gtest/gtest.h>
#include <soci/soci.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "areas/product/product_repo.hpp"
#include "areas/store/store_repo.hpp"
#include "core/api_error.hpp"
#include "core/trusted_scopes.hpp"
#include "db/migrate.hpp"
#include "ledger/member_ledger.hpp"
#include "ledger/stock_ledger.hpp"

namespace korva::server::ledger {
namespace {

// Builds the connection URL from the directory named by KORVA_PG_FIXTURE, whose port file holds
// the server's port. An unset variable answers an empty string, which SetUp takes as the reason to
// skip.
std::string fixture_url(const std::string& database) {
  const char* dir = std::getenv("KORVA_PG_FIXTURE");
  if (dir == nullptr) return {};
  std::ifstream in(std::string(dir) + "/port");
  std::string port;
  in >> port;
  return "postgresql://korva@127.0.0.1:" + port + "/" + database;
}

// The SOCI connection string of a fixture database.
std::string fixture_connect(const std::string& database) {
  // A URL that does not parse gives an empty string rather than an error.
  auto url = parse_db_url(fixture_url(database), {});
  return url ? url->connect : std::string();
}

// Each test gets a fresh database named from the process id and a random number. It is migrated,
// seeded with one brand and one store, and dropped in TearDown.
class LedgerPg : public ::testing::Test {
 protected:
  void SetUp() override {
    if (fixture_url("postgres").empty()) GTEST_SKIP() << "KORVA_PG_FIXTURE is not set";
    name_ = "korva_ledger_" + std::to_string(::getpid()) + "_" +
            std::to_string(std::random_device{}() % 1000000);
    {
      // The admin session lives only for this block, so its connection closes before the new
      // database is opened.
      soci::session admin("postgresql", fixture_connect("postgres"));
      admin << "CREATE DATABASE " + name_;
    }
    auto url = parse_db_url(fixture_url(name_), {});
    ASSERT_TRUE(url) << url.error();
    // Three connections, because the deadlock test holds two transactions and a watcher at once.
    auto db = Database::open(*url, 3);
    ASSERT_TRUE(db) << db.error();
    db_ = std::move(*db);
    const auto applied = migrate(*db_);
    ASSERT_TRUE(applied) << applied.error();
    soci::session sql(db_->pool());
    WriteTx tx(sql, db_->dialect());
    const auto brand_id = store::create_brand(sql, "两台收银", 1'750'000'000);
    const auto store_id = store::create_store(sql, TrustedScopes::brand(brand_id), "总店",
                                              std::nullopt, true, 1'750'000'000);
    store_ = TrustedScopes::store(store_id, brand_id);
    tx.commit();
  }

  void TearDown() override {
    // A skipped SetUp leaves name_ empty, so there is nothing to drop.
    if (name_.empty()) return;
    // The pool is closed first because PostgreSQL will not drop a database that still has
    // connections.
    db_.reset();
    soci::session admin("postgresql", fixture_connect("postgres"));
    admin << "DROP DATABASE IF EXISTS " + name_;
  }

  // Runs `work` on two connections at once, `rounds` transactions each; answers the errors.
  template <typename Work>
  std::vector<std::string> two_tills(int rounds, Work work) {
    std::vector<std::string> errors;
    std::mutex guard;
    std::atomic<int> ready{0};
    // Each till takes its own connection and spins until both have one, so their transactions
    // really overlap. A round that throws is not committed, and the till goes on to the next
    // round.
    const auto till = [&](int which) {
      soci::session sql(db_->pool());
      ++ready;
      while (ready.load() < 2) std::this_thread::yield();
      for (int round = 0; round < rounds; ++round) {
        try {
          WriteTx tx(sql, db_->dialect());
          work(tx, which, round);
          tx.commit();
        } catch (const std::exception& e) {
          // Both threads may fail at once, so errors is only touched under the mutex.
          const std::lock_guard lock(guard);
          errors.emplace_back(e.what());
        }
      }
    };
    std::thread first(till, 0);
    std::thread second(till, 1);
    first.join();
    second.join();
    return errors;
  }

  std::int64_t integer(const std::string& query, std::int64_t id) {
    // Opens its own session and reads what the tills committed.
    soci::session sql(db_->pool());
    long long value = 0;
    sql << query, soci::use(id), soci::into(value);
    return value;
  }

  std::string name_;
  std::unique_ptr<Database> db_;
  StoreScope store_ = TrustedScopes::store(0, 0);
};

TEST_F(LedgerPg, OppositeOrdersOfTwoItemsDoNotDeadlock) {
  std::int64_t soap = 0;
  std::int64_t comb = 0;
  {
    soci::session sql(db_->pool());
    WriteTx tx(sql, db_->dialect());
    product::ProductFields fields;
    fields.name = "香皂";
    soap = product::insert_product(sql, store_, fields, 1'750'000'000);
    fields.name = "梳子";
    comb = product::insert_product(sql, store_, fields, 1'750'000'000);
    tx.commit();
  }
  constexpr int kRounds = 150;
  // With no floor, nothing is refused for stock. Each till sells one of each item per round, so
  // each stock ends at -2 × 150 = -300 and the out movements sum to 300.
  const auto errors = two_tills(kRounds, [&](WriteTx& tx, int which, int /*round*/) {
    // The first till lists the soap first, the second the comb.
    StockEntry sale{.direction = Direction::kOut, .sub_type = "sale", .source_type = "order"};
    sale.lines = which == 0 ? std::vector<StockLine>{{soap, 1, 0}, {comb, 1, 0}}
                            : std::vector<StockLine>{{comb, 1, 0}, {soap, 1, 0}};
    post_stock(tx, store_, sale, StockFloor::kNone, 1'750'000'000, "Asia/Shanghai");
  });
  // A deadlock or any other failed round would land in errors.
  EXPECT_TRUE(errors.empty()) << errors.size() << " failed, first: " << errors.front();
  for (const auto item : {soap, comb}) {
    EXPECT_EQ(integer("SELECT stock FROM products WHERE id = :p", item), -2 * kRounds);
    EXPECT_EQ(integer("SELECT SUM(quantity) FROM stock_movements WHERE product_id = :p", item),
              2 * kRounds);
  }
}

TEST_F(LedgerPg, TwoTillsCannotOverdrawOneMember) {
  std::int64_t member_id = 0;
  {
    soci::session sql(db_->pool());
    WriteTx tx(sql, db_->dialect());
    const long long brand_id = store_.brand_id();
    const long long store_id = store_.store_id();
    long long id = 0;
    // The member row is written directly, with PostgreSQL's RETURNING giving its id.
    sql << "INSERT INTO members (brand_id, store_id, name, bind_token, created_at, updated_at) "
           "VALUES (:b, :s, '张三', 'token', 0, 0) RETURNING id",
        soci::use(brand_id, "b"), soci::use(store_id, "s"), soci::into(id);
    member_id = id;
    append_balance(tx, store_, member_id, {kRecharge, 10000, "recharge", 1, std::nullopt, ""}, 0);
    tx.commit();
  }
  // 2 × 80 payments of 1.00 against a balance of 100.00: exactly 100 go through.
  const auto errors = two_tills(80, [&](WriteTx& tx, int which, int round) {
    // Source ids are till × 1000 + round, so every payment has its own source: 0..79 and
    // 1000..1079.
    append_balance(tx, store_, member_id,
                   {kConsume, -100, "order", which * 1000 + round, std::nullopt, ""}, 0);
  });
  // 160 payments of 100 cents against 10000: 100 succeed and the other 60 are refused, each with
  // the same message.
  EXPECT_EQ(errors.size(), 60u);
  for (const auto& error : errors) EXPECT_EQ(error, "会员余额不足");
  EXPECT_EQ(integer("SELECT balance_cents FROM members WHERE id = :m", member_id), 0);
  EXPECT_EQ(integer("SELECT SUM(amount_cents) FROM member_balance_movements WHERE member_id = :m",
                    member_id),
            0);
  // No payment was recorded with a balance below zero at any step.
  EXPECT_EQ(integer("SELECT COUNT(*) FROM member_balance_movements WHERE member_id = :m AND "
                    "balance_after_cents < 0",
                    member_id),
            0);
}

TEST_F(LedgerPg, ADeadlockIsAPassingRefusal) {
  std::int64_t first_item = 0;
  std::int64_t second_item = 0;
  {
    soci::session sql(db_->pool());
    WriteTx tx(sql, db_->dialect());
    product::ProductFields fields;
    fields.name = "甲";
    first_item = product::insert_product(sql, store_, fields, 0);
    fields.name = "乙";
    second_item = product::insert_product(sql, store_, fields, 0);
    tx.commit();
  }
  // Two transactions lock the two items in opposite orders by hand.
  soci::session one(db_->pool());
  soci::session two(db_->pool());
  // FOR UPDATE holds the row lock until the transaction ends.
  const auto lock = [](soci::session& sql, std::int64_t id) {
    sql << "SELECT id FROM products WHERE id = :id FOR UPDATE", soci::use(id, "id");
  };
  one << "BEGIN";
  two << "BEGIN";
  // Each transaction now holds one item, and asking for the other's item closes a cycle.
  lock(one, first_item);
  lock(two, second_item);
  std::vector<std::string> refusals;
  std::mutex guard;
  const auto attempt = [&](soci::session& sql, std::int64_t id) {
    try {
      lock(sql, id);
    } catch (const soci::soci_error& e) {
      const std::lock_guard hold(guard);
      refusals.emplace_back(is_transient(e) ? "transient" : e.what());
    }
  };
  // This request blocks, so the first transaction waits in its own thread.
  std::thread waiting([&] { attempt(one, second_item); });
  {
    // The first transaction waits for the second one's lock before the second asks for its.
    soci::session watch(db_->pool());
    long long waiting_locks = 0;
    // Polls until PostgreSQL lists a lock that is not granted, which is the first transaction's
    // wait.
    while (waiting_locks == 0) {
      watch << "SELECT COUNT(*) FROM pg_locks WHERE NOT granted", soci::into(waiting_locks);
    }
  }
  // Completes the cycle. PostgreSQL's deadlock detection refuses one of the two requests, and the
  // other is then granted, so the thread can be joined.
  attempt(two, first_item);
  waiting.join();
  // Both transactions end, releasing their locks so TearDown can drop the database.
  one << "ROLLBACK";
  two << "ROLLBACK";
  // Exactly one refusal, and is_transient classes it as transient.
  EXPECT_EQ(refusals, std::vector<std::string>{"transient"});
}

}  // namespace
}  // namespace korva::server::ledger
