// Statements kept prepared per pooled connection (the signed-in user's record, the catalogue
// list) must neither outlive the lease they were first used through nor leave a SQLite read
// snapshot open: a later read on the same connection sees what other connections wrote.
#include <soci/sqlite3/soci-sqlite3.h>

#include "handler_fixture.hpp"

namespace korva::server::testing {
namespace {

class PooledStatementsTest : public HandlerFixture {};

TEST_F(PooledStatementsTest, KeptStatementsLeaveNoStaleSnapshot) {
  const auto owner = seed_brand("总店", "13900000001");
  ASSERT_EQ(
      code_of(post("/api/store/product/form", {{"type", 1}, {"name", "第一件"}}, owner.token)), 0);
  // Use the kept statements on every connection of the pool (each request leases one).
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(code_of(post("/api/store/auth/info", {}, owner.token)), 0);
    ASSERT_EQ(post("/api/store/product/list", {{"words", "第一"}}, owner.token)["data"]["total"],
              1);
  }
  // A write from outside the pool...
  {
    soci::session outside(*soci::factory_sqlite3(),
                          "db=" + (dir_ / "korva.db").string() + " timeout=10");
    const std::int64_t store_id = owner.store_id;
    outside << "UPDATE stores SET name = '改过的名字' WHERE id = :id", soci::use(store_id);
  }
  // ...is seen by every connection, through kept and one-off statements alike, and the
  // connections can still write.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(post("/api/store/detail", {}, owner.token)["data"]["name"], "改过的名字");
    const auto saved =
        post("/api/store/product/form", {{"type", 1}, {"name", "又一件"}}, owner.token);
    EXPECT_EQ(code_of(saved), 0) << saved.dump();
    EXPECT_EQ(post("/api/store/product/list", {{"words", "又一"}}, owner.token)["data"]["total"],
              i + 1);
    EXPECT_EQ(post("/api/store/auth/info", {}, owner.token)["data"]["store"]["name"], "改过的名字");
  }
}

}  // namespace
}  // namespace korva::server::testing
