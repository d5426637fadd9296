// Tenancy: a session works in one store of its brand; other brands' stores do not exist for it.
#include "handler_fixture.hpp"

namespace korva::server::testing {
namespace {

class TenancyTest : public HandlerFixture {};

// The owner lists both stores of the brand, with the main store first and is_main set to 1. After
// a switch, the same token reads, writes and reports the branch.
TEST_F(TenancyTest, BrandAdministratorsSwitchWithinTheirBrand) {
  const auto owner = seed_brand("总店", "13900000001");
  const auto branch = add_store(owner.brand_id, "分店");
  const auto stores = post("/api/store/account/brand-stores", {}, owner.token);
  ASSERT_EQ(stores["data"].size(), 2u);
  EXPECT_EQ(stores["data"][0]["name"], "总店");
  EXPECT_EQ(stores["data"][0]["is_main"], 1);
  EXPECT_EQ(stores["data"][1]["id"], branch);

  // Switching answers the new store, so the page can show it without a second call.
  const auto switched =
      post("/api/store/account/switch-store", {{"store_id", branch}}, owner.token);
  ASSERT_EQ(code_of(switched), 0) << switched.dump();
  EXPECT_EQ(switched["data"]["store"]["id"], branch);
  EXPECT_EQ(switched["data"]["store"]["name"], "分店");
  // The same token now works in the branch.
  EXPECT_EQ(post("/api/store/auth/info", {}, owner.token)["data"]["store"]["id"], branch);
  EXPECT_EQ(post("/api/store/detail", {}, owner.token)["data"]["name"], "分店");
  // The rename reaches only the branch the session now points at, and row 0 of the list, the main
  // store, keeps its name.
  ASSERT_EQ(code_of(post("/api/store/form", {{"name", "分店改名"}}, owner.token)), 0);
  EXPECT_EQ(post("/api/store/account/brand-stores", {}, owner.token)["data"][0]["name"], "总店");
}

// A store of another brand and an id that matches no store get the same 404 and message, so the
// two cases cannot be told apart. The failed switches leave the session on its own store.
TEST_F(TenancyTest, AnotherBrandsStoreDoesNotExist) {
  const auto a = seed_brand("甲店", "13900000001");
  const auto b = seed_brand("乙店", "13900000002");
  const auto answer = post("/api/store/account/switch-store", {{"store_id", b.store_id}}, a.token);
  EXPECT_EQ(code_of(answer), 404);
  EXPECT_EQ(answer["msg"], "门店不存在");
  EXPECT_EQ(post("/api/store/account/switch-store", {{"store_id", 99999}}, a.token)["msg"],
            "门店不存在");
  EXPECT_EQ(post("/api/store/auth/info", {}, a.token)["data"]["store"]["id"], a.store_id);

  // Ids in the body never pick the store: each token reads and writes its own.
  ASSERT_EQ(code_of(post("/api/store/form", {{"name", "甲店新名"}, {"id", b.store_id}}, a.token)),
            0);
  // b reads its own name unchanged, which shows a's write never reached it. The id in b's body is
  // ignored too.
  EXPECT_EQ(post("/api/store/detail", {{"id", b.store_id}}, b.token)["data"]["name"], "乙店");
  EXPECT_EQ(post("/api/store/detail", {}, a.token)["data"]["name"], "甲店新名");
  for (const auto& row : post("/api/store/account/brand-stores", {}, a.token)["data"]) {
    EXPECT_NE(row["id"], b.store_id);
  }
}

// A staff member bound to the branch lists only that store. A switch to the main store, which
// exists in the brand, is refused with 403 rather than 404.
TEST_F(TenancyTest, StaffSeeOnlyTheirOwnStore) {
  const auto owner = seed_brand("总店", "13900000001");
  const auto branch = add_store(owner.brand_id, "分店");
  const auto staff = add_staff(owner, branch, "13900000002", {"setting:index"});
  const auto stores = post("/api/store/account/brand-stores", {}, staff.token);
  ASSERT_EQ(stores["data"].size(), 1u);
  EXPECT_EQ(stores["data"][0]["id"], branch);
  EXPECT_EQ(post("/api/store/detail", {}, staff.token)["data"]["name"], "分店");
  EXPECT_EQ(
      code_of(post("/api/store/account/switch-store", {{"store_id", owner.store_id}}, staff.token)),
      403);
}

// The session rows are edited directly to point outside what each account may reach. Staff moved
// to a brand store other than its own, and an owner moved to another brand's store, both get 401.
TEST_F(TenancyTest, ASessionOutsideItsAccountsReachIsVoid) {
  const auto owner = seed_brand("总店", "13900000001");
  const auto other = seed_brand("他店", "13900000002");
  const auto branch = add_store(owner.brand_id, "分店");
  const auto staff = add_staff(owner, owner.store_id, "13900000003", {"setting:index"});
  soci::session sql(db_->pool());
  // A staff session moved to another store of the brand, and one moved to another brand.
  sql << "UPDATE sessions SET store_id = :s WHERE account_id = :a", soci::use(branch),
      soci::use(staff.account_id);
  EXPECT_EQ(code_of(post("/api/store/detail", {}, staff.token)), 401);
  sql << "UPDATE sessions SET store_id = :s WHERE account_id = :a", soci::use(other.store_id),
      soci::use(owner.account_id);
  EXPECT_EQ(code_of(post("/api/store/detail", {}, owner.token)), 401);
}

// By default the config answers 5 payment types. A store_settings row for store a replaces that
// list with one entry for a only, while b still gets all 5.
TEST_F(TenancyTest, PaymentTypesAreAStoreSetting) {
  const auto a = seed_brand("甲店", "13900000001");
  const auto b = seed_brand("乙店", "13900000002");
  const auto defaults = get("/api/common/config", {}, a.token)["data"]["payment_types"];
  ASSERT_EQ(defaults.size(), 5u);
  EXPECT_EQ(defaults[2], (nlohmann::json{{"id", 3}, {"name", "扫码收款"}}));
  soci::session sql(db_->pool());
  sql << "INSERT INTO store_settings (store_id, name, value, updated_at) VALUES (:s, "
         "'payment_types', "
         "'[{\"id\":1,\"name\":\"现金\"}]', 0)",
      soci::use(a.store_id);
  EXPECT_EQ(get("/api/common/config", {}, a.token)["data"]["payment_types"].size(), 1u);
  EXPECT_EQ(get("/api/common/config", {}, b.token)["data"]["payment_types"].size(), 5u);
}

}  // namespace
}  // namespace korva::server::testing
