// The one query builder: the tenancy condition comes from the scope, values are bound by
// name, subqueries keep their own WHERE, and the row lock is written only where it exists.
#include "db/query.hpp"

#include <soci/soci.h>

#include "core/trusted_scopes.hpp"
#include "db/row_reader.hpp"
#include "handler_fixture.hpp"

namespace korva::server::testing {
namespace {

TEST(Query, TenancyComesFromTheScope) {
  const auto store = TrustedScopes::store(7, 3);
  const auto brand = TrustedScopes::brand(3);
  const struct {
    const char* name;
    Query query;
    const char* text;
    std::size_t params;
  } cases[] = {
      {"alias", Query("SELECT p.id").from("products p", store),
       "SELECT p.id FROM products p WHERE p.store_id = :p0", 1},
      {"bare table and conditions",
       Query("SELECT id")
           .from("members", brand)
           .where("deleted_at IS NULL")
           .where("id <> ")
           .value(5),
       "SELECT id FROM members WHERE brand_id = :p0 AND deleted_at IS NULL AND id <> :p1", 2},
      {"AS alias", Query("SELECT 1").from("members AS m", brand),
       "SELECT 1 FROM members AS m WHERE m.brand_id = :p0", 1},
      {"a clause after the table",
       Query("SELECT id").from("members INDEXED BY members_live", brand).sql(" ORDER BY id DESC"),
       "SELECT id FROM members INDEXED BY members_live WHERE brand_id = :p0 ORDER BY id DESC", 1},
      {"joins go before the WHERE",
       Query("SELECT c.id")
           .from("cards c", store)
           .join("LEFT JOIN member_grades g ON g.id = c.grade_id AND g.brand_id = ")
           .value(3)
           .where("c.deleted_at IS NULL"),
       "SELECT c.id FROM cards c LEFT JOIN member_grades g ON g.id = c.grade_id AND g.brand_id = "
       ":p1 "
       "WHERE c.store_id = :p0 AND c.deleted_at IS NULL",
       2},
      {"a subquery has its own WHERE",
       Query("SELECT id")
           .from("products p", store)
           .where("EXISTS ")
           .sub([&](Query& s) {
             s.sql("SELECT 1").from("product_search_grams h", store).where("h.gram = ").value(9);
           })
           .where("p.type = ")
           .value(1),
       "SELECT id FROM products p WHERE p.store_id = :p0 AND EXISTS (SELECT 1 FROM "
       "product_search_grams h "
       "WHERE h.store_id = :p1 AND h.gram = :p2) AND p.type = :p3",
       4},
      {"lists and pages",
       Query("SELECT id")
           .from("members", brand)
           .where("id IN (")
           .values(std::vector<std::int64_t>{4, 5})
           .sql(")")
           .page(3, 20),
       "SELECT id FROM members WHERE brand_id = :p0 AND id IN (:p1, :p2) LIMIT :p3 OFFSET :p4", 5},
      {"unscoped tables state their own conditions",
       Query("SELECT product_id").from_unscoped("member_grade_items").where("grade_id = ").value(2),
       "SELECT product_id FROM member_grade_items WHERE grade_id = :p0", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.query.text(), c.text) << c.name;
    EXPECT_EQ(c.query.params().size(), c.params) << c.name;
  }
  const auto page = Query("SELECT 1").from("members", brand).page(3, 20);
  EXPECT_EQ(std::get<std::int64_t>(page.params()[1]), 20);
  EXPECT_EQ(std::get<std::int64_t>(page.params()[2]), 40);
}

class QueryTest : public HandlerFixture {};

TEST_F(QueryTest, RunsWithNamedValuesAndLocksOnlyOnPostgres) {
  const auto owner = seed_brand("总店", "13900000001");
  const auto other = seed_brand("别家", "13900000002");
  for (const auto* token : {&owner.token, &owner.token, &other.token}) {
    const auto answer = post("/api/store/product/form", {{"type", 1}, {"name", "洗车"}}, *token);
    ASSERT_EQ(code_of(answer), 0) << answer.dump();
  }
  soci::session sql(db_->pool());
  const auto store = TrustedScopes::store(owner.store_id, owner.brand_id);
  Query count("SELECT COUNT(*)");
  count.from("products", store).where("name = ").value("洗车");
  EXPECT_EQ(count.integer(sql), 2);  // the other store's item is not counted
  Query names("SELECT id, name");
  names.from("products p", store).sql(" ORDER BY p.id");
  std::vector<std::string> listed;
  for (const auto& row : names.rows(sql)) listed.push_back(RowReader(row).text(1));
  EXPECT_EQ(listed, (std::vector<std::string>{"洗车", "洗车"}));
  {
    WriteTx tx(sql, db_->dialect());
    Query rename("UPDATE products SET name = ");
    rename.value("打蜡").where("store_id = ").value(owner.store_id).where("name = ").value("洗车");
    EXPECT_EQ(rename.execute(tx.sql()), 2);
    Query locked("SELECT id");
    locked.from("products", store).for_update(tx);
    EXPECT_EQ(locked.text().find("FOR UPDATE"), std::string::npos);  // SQLite holds the database
    EXPECT_EQ(locked.integers(tx.sql(), 1).size(), 1u);
  }
  // BEGIN is plain SQL on SQLite too: a PostgreSQL transaction writes the lock.
  WriteTx postgres(sql, Dialect::kPostgres);
  Query locked("SELECT id");
  locked.from("products", store).for_update(postgres);
  EXPECT_EQ(locked.text(), "SELECT id FROM products WHERE store_id = :p0 FOR UPDATE");
}

}  // namespace
}  // namespace korva::server::testing
