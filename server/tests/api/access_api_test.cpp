// Permission keys and tenancy over HTTP.
#include <cstdlib>

#include "harness.hpp"

namespace korva::apitest {
namespace {

class AccessApi : public ApiTest {};

TEST_F(AccessApi, CashierCannotCallAdministratorEndpoints) {
  const auto cashier = login_as_cashier();
  // The cashier's rename attempt comes first, so the administrator's later read of the store name
  // shows that the refused form changed nothing.
  const auto form = post("/api/store/form", {{"name", "收银员改的名"}}, cashier);
  EXPECT_EQ(form["code"], 403);
  // The refusal message names both the screen and the missing permission key, so it can be checked
  // word for word.
  EXPECT_EQ(form["msg"], "没有操作权限：门店设置（setting:index）");
  EXPECT_EQ(post("/api/store/detail", {}, cashier)["code"], 403);
  EXPECT_EQ(post("/api/store/account/switch-store", {{"store_id", 2}}, cashier)["code"], 403);
  // What the cashier may do still works.
  EXPECT_EQ(get("/api/common/config", cashier)["code"], 0);
  const auto info = post("/api/store/auth/info", {}, cashier);
  EXPECT_EQ(info["data"]["role"], "staff");
  EXPECT_EQ(info["data"]["is_admin"], 0);
  EXPECT_EQ(info["data"]["job"], "收银员");
  // std::find scans the returned key list, so key order does not matter. The cashier must hold
  // trade:order but must hold neither setting:index nor the wildcard "*".
  const auto keys = get("/api/store/menu/permission/keys", cashier)["data"];
  EXPECT_NE(std::find(keys.begin(), keys.end(), "trade:order"), keys.end());
  EXPECT_EQ(std::find(keys.begin(), keys.end(), "setting:index"), keys.end());
  EXPECT_EQ(std::find(keys.begin(), keys.end(), "*"), keys.end());
  // The administrator's own calls pass and the store keeps its name.
  const auto admin = login_as_admin();
  // This is the seeded name, which means the cashier's refused store form above did not rename the
  // store.
  EXPECT_EQ(post("/api/store/detail", {}, admin)["data"]["name"], "柯沃演示总店");
}

// The seeded administrator's brand has two stores. Switching to the second one changes what the
// same token reads from then on, without a new login.
TEST_F(AccessApi, BrandAdministratorSwitchesStoresWithTheSameToken) {
  const auto admin = login_as_admin();
  const auto stores = post("/api/store/account/brand-stores", {}, admin)["data"];
  ASSERT_EQ(stores.size(), 2u);
  // Index 1 is the branch: the name checks below expect the second listed store to be the branch.
  const auto branch = stores[1]["id"];
  const auto switched = post("/api/store/account/switch-store", {{"store_id", branch}}, admin);
  ASSERT_EQ(switched["code"], 0) << switched.dump();
  EXPECT_EQ(switched["data"]["store"]["name"], "柯沃演示分店");
  // The token is unchanged, yet the detail now comes from the branch it was switched to.
  EXPECT_EQ(post("/api/store/detail", {}, admin)["data"]["name"], "柯沃演示分店");
}

// Tenancy is checked in both directions. A freshly registered store gets 404 "store not found" for
// every demo store, not 403, so its token cannot even tell those stores apart from absent ones.
TEST_F(AccessApi, AnotherBrandsStoresAreOutOfReach) {
  const auto demo_admin = login_as_admin();
  const auto demo_stores = post("/api/store/account/brand-stores", {}, demo_admin)["data"];
  // register_store yields the new store's token; an empty token means registration failed.
  const auto outsider = register_store("别家的店", "13912340002", "outsider-1");
  ASSERT_FALSE(outsider.empty());
  for (const auto& store : demo_stores) {
    const auto answer =
        post("/api/store/account/switch-store", {{"store_id", store["id"]}}, outsider);
    EXPECT_EQ(answer["code"], 404) << store.dump();
    EXPECT_EQ(answer["msg"], "门店不存在");
  }
  // Ids in the body do not choose the store that is read.
  const auto detail =
      post("/api/store/detail", {{"id", demo_stores[0]["id"]}, {"store_id", demo_stores[0]["id"]}},
           outsider);
  // Both id and store_id are sent in the body and both point at a demo store, yet the detail still
  // comes from the outsider's own store, the one bound to its token.
  EXPECT_EQ(detail["data"]["name"], "别家的店");
  // The outsider's brand holds exactly its one store.
  const auto listed = post("/api/store/account/brand-stores", {}, outsider)["data"];
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["name"], "别家的店");
  // And the other way round.
  const auto outsider_store = listed[0]["id"];
  // The demo administrator likewise cannot reach the outsider's store, and gets the same 404.
  EXPECT_EQ(
      post("/api/store/account/switch-store", {{"store_id", outsider_store}}, demo_admin)["code"],
      404);
}

// A store created by the CLI with --branch-of 1 gets an account that is administrator of that
// store only: is_admin is 1 but is_brand_admin is 0.
TEST_F(AccessApi, BranchCreatedFromTheCommandLineIsItsOwnStore) {
  const auto branch =
      server_.run_cli({"create-store", "--name", "命令行分店", "--mobile", "13912340003",
                       "--password", "branch-pass-1", "--branch-of", "1"});
  const auto token = login("13912340003", "branch-pass-1");
  const auto info = post("/api/store/auth/info", {}, token)["data"];
  EXPECT_EQ(info["store"]["name"], "命令行分店");
  EXPECT_EQ(info["is_admin"], 1);
  EXPECT_EQ(info["is_brand_admin"], 0);
  // A store administrator, not of the brand: no switching, only the own store listed.
  EXPECT_EQ(post("/api/store/account/brand-stores", {}, token)["data"].size(), 1u);
  // The answer is 403 here, not 404: store 1 belongs to the same brand, but a store administrator
  // lacks the right to switch.
  EXPECT_EQ(post("/api/store/account/switch-store", {{"store_id", 1}}, token)["code"], 403);
  // The brand administrator sees the new branch.
  EXPECT_EQ(post("/api/store/account/brand-stores", {}, login_as_admin())["data"].size(), 3u);
}

// Passwords of new accounts need not appear on the command line, where other users of the
// machine can read them: the environment variable KORVA_PASSWORD or standard input carry them.
TEST_F(AccessApi, CommandLinePasswordsFromTheEnvironmentOrStandardInput) {
  // The help text must point to both password sources that avoid the command line.
  const auto help = server_.run_cli({"create-store", "--help"});
  EXPECT_NE(help.find("KORVA_PASSWORD"), std::string::npos) << help;
  EXPECT_NE(help.find("--password-stdin"), std::string::npos) << help;

  // The second argument is fed to the command's standard input. The login without the trailing
  // newline proves the newline is stripped.
  server_.run_cli({"create-store", "--name", "输入分店", "--mobile", "13912340005",
                   "--password-stdin", "--branch-of", "1"},
                  "stdin-pass-1\n");
  EXPECT_FALSE(login("13912340005", "stdin-pass-1").empty());

  // The last setenv argument 1 overwrites any existing value. The variable stays set across both
  // create-store and seed-demo, so the cashier login below shows that seed-demo took its password
  // from the environment too.
  ASSERT_EQ(::setenv("KORVA_PASSWORD", "env-pass-1", 1), 0);
  server_.run_cli(
      {"create-store", "--name", "环境分店", "--mobile", "13912340006", "--branch-of", "1"});
  server_.run_cli({"seed-demo"});
  ::unsetenv("KORVA_PASSWORD");
  EXPECT_FALSE(login("13912340006", "env-pass-1").empty());
  EXPECT_FALSE(login(kCashierMobile, "env-pass-1").empty());

  // With the variable removed and no password flag, create-store is run expecting status 2 and a
  // "no password" message.
  const auto none = server_.run_cli(
      {"create-store", "--name", "无密码", "--mobile", "13912340007", "--branch-of", "1"}, {}, 2);
  EXPECT_NE(none.find("no password"), std::string::npos) << none;
  // A "\r\n" ending is stripped as well; seed-demo with --password-stdin sets the administrator's
  // password to "seed-pass-1".
  server_.run_cli({"seed-demo", "--password-stdin"}, "seed-pass-1\r\n");
  EXPECT_FALSE(login(kAdminMobile, "seed-pass-1").empty());
}

}  // namespace
}  // namespace korva::apitest
