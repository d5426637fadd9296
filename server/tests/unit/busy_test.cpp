// A busy or deadlocked database: idempotent routes run again (at most three times), others
// and those that stay busy answer "系统繁忙，请重试" (503), never a 500.
#include <soci/postgresql/soci-postgresql.h>
#include <soci/sqlite3/soci-sqlite3.h>

#include "core/context.hpp"
#include "db/database.hpp"
#include "handler_fixture.hpp"

namespace korva::server::testing {
namespace {

class BusyTest : public HandlerFixture {
 protected:
  void extra_routes(RouteTable& routes) override {
    // Each route fails `failures` times, then answers how often it ran.
    const auto failing = [this](int failures, auto error) {
      return [this, failures, error](Ctx&) -> nlohmann::json {
        if (++runs_ <= failures) throw error;
        return runs_;
      };
    };
    // SQLite result code 5 is SQLITE_BUSY; PostgreSQL SQLSTATE 40P01 is deadlock_detected and
    // 23505 is unique_violation.
    const soci::sqlite3_soci_error locked("database is locked", 5);
    const soci::postgresql_soci_error deadlock("deadlock detected", "40P01");
    const soci::postgresql_soci_error unique("duplicate key", "23505");
    routes.add({.path = "/api/test/locked-once",
                .access = Access::kPublic,
                .idempotent = true,
                .handler = failing(1, locked)});
    routes.add({.path = "/api/test/deadlock-twice",
                .access = Access::kPublic,
                .idempotent = true,
                .handler = failing(2, deadlock)});
    // 100 failures is more than the retry cap, so the route shows the limit: three runs, then 503.
    routes.add({.path = "/api/test/always-locked",
                .access = Access::kPublic,
                .idempotent = true,
                .handler = failing(100, locked)});
    // Not marked idempotent, so one locked error answers 503 without running again.
    routes.add({.path = "/api/test/locked-once-once",
                .access = Access::kPublic,
                .handler = failing(1, locked)});
    // Idempotent, but a unique violation is not transient, so it answers 500 after a single run.
    routes.add({.path = "/api/test/duplicate",
                .access = Access::kPublic,
                .idempotent = true,
                .handler = failing(1, unique)});
  }
  int runs_ = 0;
};

TEST_F(BusyTest, IdempotentRoutesRunAgainOthersAnswerBusy) {
  // A code of 0 means success; runs is the expected number of handler calls.
  const struct {
    const char* path;
    int code;
    nlohmann::json data;
    const char* message;
    int runs;
  } cases[] = {
      {"/api/test/locked-once", 0, 2, "ok", 2},
      {"/api/test/deadlock-twice", 0, 3, "ok", 3},
      {"/api/test/always-locked", 503, nullptr, "系统繁忙，请重试", 3},
      {"/api/test/locked-once-once", 503, nullptr, "系统繁忙，请重试", 1},
      // Not a passing refusal: a plain database failure, never run again.
      {"/api/test/duplicate", 500, nullptr, "服务器内部错误，请稍后再试", 1},
  };
  for (const auto& c : cases) {
    runs_ = 0;
    const auto answer = post(c.path);
    EXPECT_EQ(code_of(answer), c.code) << c.path;
    EXPECT_EQ(answer["data"], c.data) << c.path;
    EXPECT_EQ(answer["msg"], c.message) << c.path;
    EXPECT_EQ(runs_, c.runs) << c.path;
  }
}

TEST_F(BusyTest, ARealLockedSqliteDatabaseIsTransient) {
  const auto file = (dir_ / "korva.db").string();
  // timeout=0 makes the second writer fail at once instead of waiting for the lock.
  soci::session holder("sqlite3", "db=" + file + " timeout=0");
  soci::session waiter("sqlite3", "db=" + file + " timeout=0");
  // BEGIN IMMEDIATE takes the write lock, so the waiter's own BEGIN IMMEDIATE must fail with a
  // lock error that is_transient counts as passing.
  holder << "BEGIN IMMEDIATE";
  try {
    waiter << "BEGIN IMMEDIATE";
    ADD_FAILURE() << "the second writer got the lock";
  } catch (const soci::soci_error& e) {
    EXPECT_TRUE(is_transient(e)) << e.what();
  }
  holder << "ROLLBACK";
  try {
    // With the lock released, a bad statement on the same session fails for another reason, which
    // is_transient must not count; the verdict goes by the error, not by the session.
    waiter << "SELECT nope FROM nowhere";
    ADD_FAILURE() << "a wrong statement ran";
  } catch (const soci::soci_error& e) {
    EXPECT_FALSE(is_transient(e)) << e.what();
  }
}

}  // namespace
}  // namespace korva::server::testing
