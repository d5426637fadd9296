// Staff, jobs and the permission tree over HTTP on SQLite and PostgreSQL: the staff record's
// round trip, signing out a disabled or deleted account at once, which keys an editor may
// give, the keyed endpoints a staff member without their keys cannot call, jobs in use,
// the binding code, and ids of other stores and brands.
#include "harness.hpp"

namespace korva::apitest {
namespace {

// This is the one password for every staff account these tests create; it fits the 6 to 20
// character rule that the form test checks.
constexpr const char* kStaffPassword = "staff-pass-1";

class StaffApi : public ApiTest {
 protected:
  // A failed save is recorded as a test failure but does not stop the test. The helper then
  // returns 0, as it also does when data lacks an id, so later calls run with id 0 and fail
  // visibly.
  long long save_job(const std::string& name, const std::string& token) {
    const auto answer = post("/api/store/job/form", {{"name", name}}, token);
    EXPECT_EQ(answer["code"], 0) << answer.dump();
    return answer["data"].is_object() ? answer["data"].value("id", 0LL) : 0;
  }

  // The form is taken by value so a braced literal can be passed directly. As with save_job, a
  // refusal yields id 0 instead of aborting the test.
  long long save_staff(nlohmann::json form, const std::string& token) {
    const auto answer = post("/api/store/staff/form", form, token);
    EXPECT_EQ(answer["code"], 0) << answer.dump() << " for " << form.dump();
    return answer["data"].is_object() ? answer["data"].value("id", 0LL) : 0;
  }

  // The data is returned even when the code is not 0, so callers that index it see null fields
  // rather than a crash.
  nlohmann::json detail(long long id, const std::string& token) {
    const auto answer = post("/api/store/staff/detail", {{"id", id}}, token);
    EXPECT_EQ(answer["code"], 0) << answer.dump();
    return answer["data"];
  }

  // The filter is passed through unchanged; page, pageSize and name are the keys these tests use.
  nlohmann::json staff_list(const nlohmann::json& filter, const std::string& token) {
    const auto answer = post("/api/store/staff/list", filter, token);
    EXPECT_EQ(answer["code"], 0) << answer.dump();
    return answer["data"];
  }

  // A staff member of the admin's store holding `keys`, signed in.
  std::string staff_with(const std::string& mobile, const std::vector<std::string>& keys) {
    // Each call opens a fresh admin session. The staff name ends with the mobile's last four
    // digits, so "13700000003" gives a name ending in "0003", and status 1 creates the account
    // enabled.
    const auto admin = login_as_admin();
    save_staff({{"name", "员工" + mobile.substr(7)},
                {"mobile", mobile},
                {"password", kStaffPassword},
                {"status", 1},
                {"permissions", keys}},
               admin);
    // The returned token is empty if the login failed, and some callers assert on that.
    return login(mobile, kStaffPassword);
  }
};

TEST_F(StaffApi, StaffRecordRoundTrip) {
  const auto admin = login_as_admin();
  const auto job = save_job("美发师", admin);
  // trade:order is sent twice but read back once, so the server drops duplicate keys and keeps the
  // order in which they first appear.
  const auto id = save_staff({{"name", "小王"},
                              {"avatar", "https://img.example/a.png"},
                              {"mobile", "13700000001"},
                              {"password", kStaffPassword},
                              {"job_id", job},
                              {"status", 1},
                              {"permissions", {"trade:order", "member:list", "trade:order"}}},
                             admin);
  ASSERT_GT(id, 0);
  const auto record = detail(id, admin);
  EXPECT_EQ(record["name"], "小王");
  EXPECT_EQ(record["avatar"], "https://img.example/a.png");
  EXPECT_EQ(record["mobile"], "13700000001");
  EXPECT_EQ(record["status"], 1);
  EXPECT_EQ(record["job_id"], job);
  EXPECT_EQ(record["job"]["name"], "美发师");
  EXPECT_EQ(record["permissions"], nlohmann::json({"trade:order", "member:list"}));
  // Neither the password nor its hash is ever part of the record the detail endpoint returns.
  EXPECT_FALSE(record.contains("password"));
  EXPECT_FALSE(record.contains("password_hash"));

  // The new account signs in and holds exactly its keys.
  const auto token = login("13700000001", kStaffPassword);
  const auto info = post("/api/store/auth/info", {}, token)["data"];
  EXPECT_EQ(info["job"], "美发师");
  // Staff report the role "staff", against "admin" for the store's owner, and info gives the job
  // as its name rather than an object.
  EXPECT_EQ(info["role"], "staff");
  EXPECT_EQ(get("/api/store/menu/permission/keys", token)["data"],
            nlohmann::json({"trade:order", "member:list"}));

  // The list: the owner, the demo cashier and the new one; a search by name or mobile.
  const auto all = staff_list({{"page", 1}, {"pageSize", 20}}, admin);
  // The newest member sits at index 2 of three rows, so the list runs with the most recently
  // created last.
  EXPECT_EQ(all["total"], 3);
  EXPECT_EQ(all["list"][2]["name"], "小王");
  EXPECT_EQ(staff_list({{"name", "小王"}}, admin)["total"], 1);
  // The name filter also matches a prefix of the mobile. The "%" search finds nothing, so a
  // percent sign is matched as itself and not as a wildcard.
  EXPECT_EQ(staff_list({{"name", "1370000"}}, admin)["total"], 1);
  EXPECT_EQ(staff_list({{"name", "%"}}, admin)["total"], 0);
  // Page 2 with a page size of 2 over three rows holds the one remaining row.
  EXPECT_EQ(staff_list({{"page", 2}, {"pageSize", 2}}, admin)["list"].size(), 1u);

  // An edit replaces the record; a blank password keeps the old one.
  save_staff({{"id", id},
              {"name", "王师傅"},
              {"mobile", "13700000001"},
              {"job_id", 0},
              {"status", 1},
              {"permissions", {"member:list"}}},
             admin);
  // Fields left out of the edit are cleared rather than kept: the avatar becomes an empty string,
  // and job_id 0 leaves the job null.
  const auto edited = detail(id, admin);
  EXPECT_EQ(edited["name"], "王师傅");
  EXPECT_EQ(edited["avatar"], "");
  EXPECT_EQ(edited["job"], nullptr);
  EXPECT_EQ(edited["permissions"], nlohmann::json({"member:list"}));
  // The edit sent no password, yet the old one still signs in.
  EXPECT_FALSE(login("13700000001", kStaffPassword).empty());
  // The signed-in account sees its new keys at once.
  EXPECT_EQ(get("/api/store/menu/permission/keys", token)["data"], nlohmann::json({"member:list"}));

  // Rules of the form.
  struct Bad {
    // The form body sent on its own, with no other fields filled.
    nlohmann::json form;
    int code;
    // A null msg means only the code is checked, as for the 31-character name, whose wording is
    // not pinned.
    const char* msg;
  };
  // Each form breaks one rule. The name is empty or 31 characters long, the mobile has four
  // digits, or it already belongs to another account; the password has five characters, the avatar
  // is not an http(s) address, the job does not exist, or the staff id does not exist.
  const Bad bad[] = {
      {{{"name", ""}}, 400, "员工姓名不能为空"},
      {{{"name", std::string(31, 'a')}}, 400, nullptr},
      {{{"name", "甲"}, {"mobile", "1234"}}, 400, "请输入正确的11位手机号"},
      {{{"name", "甲"}, {"mobile", "13800000001"}}, 409, "该手机号已被其他账号使用"},
      {{{"name", "甲"}, {"password", "12345"}}, 400, "登录密码长度应为6-20位"},
      {{{"name", "甲"}, {"avatar", "javascript:alert(1)"}}, 400, "头像应为 http(s) 图片地址"},
      {{{"name", "甲"}, {"job_id", 999999}}, 404, "岗位不存在"},
      {{{"id", 999999}, {"name", "甲"}}, 404, "员工不存在"},
  };
  for (const auto& b : bad) {
    const auto answer = post("/api/store/staff/form", b.form, admin);
    EXPECT_EQ(answer["code"], b.code) << b.form.dump() << " " << answer.dump();
    if (b.msg) {
      EXPECT_EQ(answer["msg"], b.msg) << b.form.dump();
    }
  }
  // The total is still three, so none of the refused forms wrote anything.
  EXPECT_EQ(staff_list({}, admin)["total"], 3);
}

// With no permissions key the new account gets only stats:my-performance, and with no status key
// it is enabled. No password is required to create it.
TEST_F(StaffApi, NewStaffStartsWithOwnPerformanceOnly) {
  const auto admin = login_as_admin();
  const auto id = save_staff({{"name", "新人"}, {"mobile", "13700000002"}}, admin);
  const auto record = detail(id, admin);
  EXPECT_EQ(record["permissions"], nlohmann::json({"stats:my-performance"}));
  EXPECT_EQ(record["status"], 1);
  // Chosen explicitly as nothing, it is nothing.
  const auto bare =
      save_staff({{"name", "无权限"}, {"permissions", nlohmann::json::array()}}, admin);
  // An explicit empty array is stored as empty, so the default applies only when the key is
  // missing.
  EXPECT_EQ(detail(bare, admin)["permissions"], nlohmann::json::array());
}

TEST_F(StaffApi, DisabledOrDeletedStaffIsSignedOutAtOnce) {
  const auto admin = login_as_admin();
  const auto token = staff_with("13700000003", {"member:list"});
  ASSERT_FALSE(token.empty());
  EXPECT_EQ(post("/api/store/auth/info", {}, token)["code"], 0);
  // The new account's id is found by searching its mobile, which the name filter matches.
  const auto id = staff_list({{"name", "13700000003"}}, admin)["list"][0]["id"].get<long long>();

  save_staff({{"id", id},
              {"name", "停用的人"},
              {"mobile", "13700000003"},
              {"status", 0},
              {"permissions", {"member:list"}}},
             admin);
  // The token already issued stops working at once. member/list answers 401 rather than 403, so
  // the session check runs before any key check.
  EXPECT_EQ(post("/api/store/auth/info", {}, token)["code"], 401);
  EXPECT_EQ(post("/api/store/member/list", {}, token)["code"], 401);
  const auto refused =
      post("/api/store/auth/login", {{"mobile", "13700000003"}, {"password", kStaffPassword}});
  // A disabled account gets 422 with its own message, distinct from the wrong-password message,
  // and the record keeps status 0.
  EXPECT_EQ(refused["code"], 422);
  EXPECT_EQ(refused["msg"], "账号已停用，请联系管理员");
  EXPECT_EQ(detail(id, admin)["status"], 0);

  // Enabled again, it signs in anew.
  save_staff({{"id", id}, {"name", "停用的人"}, {"mobile", "13700000003"}, {"status", 1}}, admin);
  // Once re-enabled, the account signs in again with the password it had before.
  const auto again = login("13700000003", kStaffPassword);
  EXPECT_EQ(post("/api/store/auth/info", {}, again)["code"], 0);

  // Deleted: signed out, cannot sign in, gone from the list, its mobile free again.
  EXPECT_EQ(post("/api/store/staff/destroy", {{"id", id}}, admin)["code"], 0);
  EXPECT_EQ(post("/api/store/auth/info", {}, again)["code"], 401);
  // After deletion the account can no longer sign in.
  EXPECT_EQ(post("/api/store/auth/login",
                 {{"mobile", "13700000003"}, {"password", kStaffPassword}})["code"],
            422);
  // The deleted account is gone from the list, and detail and a second delete both answer 404. The
  // mobile can then be given to a new account.
  EXPECT_EQ(staff_list({{"name", "13700000003"}}, admin)["total"], 0);
  EXPECT_EQ(post("/api/store/staff/detail", {{"id", id}}, admin)["code"], 404);
  EXPECT_EQ(post("/api/store/staff/destroy", {{"id", id}}, admin)["code"], 404);
  EXPECT_GT(save_staff({{"name", "接班的人"}, {"mobile", "13700000003"}}, admin), 0);
}

// An administrator setting a new password in the edit form ends the staff member's open session,
// and only the new password signs in.
TEST_F(StaffApi, PasswordSetByAnotherSignsTheStaffOut) {
  const auto admin = login_as_admin();
  const auto token = staff_with("13700000004", {"member:list"});
  const auto id = staff_list({{"name", "13700000004"}}, admin)["list"][0]["id"].get<long long>();
  save_staff({{"id", id},
              {"name", "改密码"},
              {"mobile", "13700000004"},
              {"password", "other-pass-2"},
              {"permissions", {"member:list"}}},
             admin);
  EXPECT_EQ(post("/api/store/auth/info", {}, token)["code"], 401);
  EXPECT_FALSE(login("13700000004", "other-pass-2").empty());
}

// The error names the first key outside the catalogue. The wildcard "*" is refused too, even from
// the owner, so it cannot be handed out through the form.
TEST_F(StaffApi, KeysOutsideTheCatalogueOrAboveTheEditorAreRefused) {
  const auto admin = login_as_admin();
  const auto unknown =
      post("/api/store/staff/form",
           {{"name", "甲"}, {"permissions", {"member:list", "member:everything"}}}, admin);
  EXPECT_EQ(unknown["code"], 400);
  EXPECT_EQ(unknown["msg"], "未知的权限：member:everything");
  EXPECT_EQ(post("/api/store/staff/form", {{"name", "甲"}, {"permissions", {"*"}}}, admin)["code"],
            400);

  // A manager who may add staff gives only keys it holds.
  const auto manager = staff_with("13700000005", {"staff:form", "member:list"});
  // A manager holding staff:form and member:list tries to give order:refund. The answer is 403,
  // and the message names the missing key by its title and its value.
  const auto above =
      post("/api/store/staff/form",
           {{"name", "乙"}, {"permissions", {"member:list", "order:refund"}}}, manager);
  EXPECT_EQ(above["code"], 403);
  EXPECT_EQ(above["msg"], "不能分配您自己没有的权限：订单退款（order:refund）");
  // stats:my-performance is accepted although the manager does not hold it, so the starting key
  // can be given by anyone allowed to add staff.
  const auto made = save_staff(
      {{"name", "乙"}, {"permissions", {"member:list", "stats:my-performance"}}}, manager);
  EXPECT_EQ(detail(made, manager)["permissions"],
            nlohmann::json({"member:list", "stats:my-performance"}));
  // It cannot raise itself either.
  const auto self = staff_list({{"name", "13700000005"}}, admin)["list"][0]["id"].get<long long>();
  EXPECT_EQ(post("/api/store/staff/form",
                 {{"id", self},
                  {"name", "经理"},
                  {"mobile", "13700000005"},
                  {"permissions", {"staff:form", "member:list", "setting:index"}}},
                 manager)["code"],
            403);
  // Keys the staff member already holds survive the manager's edit.
  const auto cashier_id =
      staff_list({{"name", kCashierMobile}}, admin)["list"][0]["id"].get<long long>();
  // The cashier's record is sent back whole. Its existing keys may include ones the manager lacks,
  // yet the save succeeds, so only keys being added are checked against the editor.
  auto cashier = detail(cashier_id, admin);
  const auto keys_before = cashier["permissions"];
  cashier["name"] = "改名的收银员";
  EXPECT_EQ(post("/api/store/staff/form", cashier, manager)["code"], 0);
  EXPECT_EQ(detail(cashier_id, admin)["permissions"], keys_before);
  // Adding one key the manager lacks to the same record turns the save into a 403.
  cashier["permissions"].push_back("order:refund");
  EXPECT_EQ(post("/api/store/staff/form", cashier, manager)["code"], 403);
  // The tree the manager sees holds only what it may give.
  const auto tree = post("/api/store/staff/permission", {}, manager)["data"];
  // The leaf values are collected group by group. The expected order is the tree's order, not the
  // order the keys were granted, and it includes the starting key the manager may give.
  std::vector<std::string> keys;
  for (const auto& group : tree)
    for (const auto& leaf : group["children"]) keys.push_back(leaf["value"]);
  EXPECT_EQ(keys, (std::vector<std::string>{"member:list", "staff:form", "stats:my-performance"}));
}

// Groups have values without a colon and leaves have values of the form "group:action". Order
// refund is checked by its titles as one known leaf.
TEST_F(StaffApi, PermissionTreeHoldsTheWholeCatalogueForAdministrators) {
  const auto tree = post("/api/store/staff/permission", {}, login_as_admin())["data"];
  ASSERT_TRUE(tree.is_array());
  ASSERT_GT(tree.size(), 5u);
  bool found_refund = false;
  for (const auto& group : tree) {
    EXPECT_TRUE(group["title"].is_string());
    EXPECT_EQ(group["value"].get<std::string>().find(':'), std::string::npos) << group.dump();
    for (const auto& leaf : group["children"]) {
      EXPECT_NE(leaf["value"].get<std::string>().find(':'), std::string::npos);
      if (leaf["value"] == "order:refund") {
        found_refund = true;
        EXPECT_EQ(leaf["title"], "订单退款");
        EXPECT_EQ(group["title"], "订单");
      }
    }
  }
  EXPECT_TRUE(found_refund);
}

TEST_F(StaffApi, BrandAdministratorAndAdministratorsAreProtected) {
  const auto admin = login_as_admin();
  const auto manager = staff_with("13700000006", {"staff:form"});
  // This is the list row of the store's owner. It is marked as brand administrator and holds the
  // wildcard.
  const auto owner_id = staff_list({{"name", kAdminMobile}}, admin)["list"][0];
  EXPECT_EQ(owner_id["is_brand_admin"], 1);
  EXPECT_EQ(owner_id["permissions"], nlohmann::json({"*"}));
  const auto id = owner_id["id"].get<long long>();
  // A manager trying to disable the owner is refused with 422, and deleting the owner is refused
  // whether the manager or the owner asks.
  EXPECT_EQ(post("/api/store/staff/form",
                 {{"id", id}, {"name", "篡位"}, {"mobile", kAdminMobile}, {"status", 0}},
                 manager)["code"],
            422);
  EXPECT_EQ(post("/api/store/staff/destroy", {{"id", id}}, manager)["code"], 422);
  EXPECT_EQ(post("/api/store/staff/destroy", {{"id", id}}, admin)["code"], 422);
  // The owner renames itself and keeps every key and its status.
  EXPECT_EQ(post("/api/store/staff/form",
                 {{"id", id}, {"name", "店长本人"}, {"mobile", kAdminMobile}, {"status", 0}},
                 admin)["code"],
            422)
      << "not even the owner disables itself";
  // With status 1 the owner's own rename succeeds. It stays brand administrator, as info confirms.
  save_staff({{"id", id}, {"name", "店长本人"}, {"mobile", kAdminMobile}, {"status", 1}}, admin);
  EXPECT_EQ(detail(id, admin)["name"], "店长本人");
  EXPECT_EQ(post("/api/store/auth/info", {}, admin)["data"]["is_brand_admin"], 1);
  // Nobody deletes their own account.
  const auto manager_id =
      staff_list({{"name", "13700000006"}}, admin)["list"][0]["id"].get<long long>();
  // A manager holding staff:form still cannot delete its own account.
  const auto own = post("/api/store/staff/destroy", {{"id", manager_id}}, manager);
  EXPECT_EQ(own["code"], 422);
  EXPECT_EQ(own["msg"], "不能删除自己的账号");
}

// Every keyed endpoint landed so far, called by a staff member holding only the starting
// key: refused before it does anything.
TEST_F(StaffApi, OwnPerformanceOnlyIsRefusedEverywhereElse) {
  // This account holds only the starting key, so every listed endpoint must refuse it.
  const auto token = staff_with("13700000007", {"stats:my-performance"});
  struct Endpoint {
    const char* method;
    const char* path;
  };
  // Query strings stay in the path, as for the staff qrcode.
  const Endpoint keyed[] = {
      {"POST", "/api/store/detail"},
      {"POST", "/api/store/form"},
      {"POST", "/api/store/account/switch-store"},
      {"POST", "/api/store/member/list"},
      {"POST", "/api/store/member/detail"},
      {"POST", "/api/store/member/form"},
      {"POST", "/api/store/member/destroy"},
      {"POST", "/api/store/member/restore"},
      {"POST", "/api/store/member/qrcode"},
      {"POST", "/api/store/member/import"},
      {"GET", "/api/store/member/import/template"},
      {"POST", "/api/store/member/grade/form"},
      {"POST", "/api/store/member/grade/destroy"},
      {"POST", "/api/store/product/form"},
      {"POST", "/api/store/product/destroy"},
      {"POST", "/api/store/product/category/form"},
      {"POST", "/api/store/product/category/destroy"},
      {"POST", "/api/store/product/unit/form"},
      {"POST", "/api/store/product/unit/destroy"},
      {"POST", "/api/store/staff/detail"},
      {"POST", "/api/store/staff/form"},
      {"POST", "/api/store/staff/destroy"},
      {"GET", "/api/store/staff/qrcode?id=1"},
      {"POST", "/api/store/staff/permission"},
      {"POST", "/api/store/job/form"},
      {"POST", "/api/store/job/destroy"},
      {"POST", "/api/store/commission/configured"},
      {"POST", "/api/store/commission/configurable"},
      {"POST", "/api/store/commission/detail"},
      {"POST", "/api/store/commission/form"},
      {"POST", "/api/store/commission/appointForm"},
      {"POST", "/api/store/commission/calc"},
      {"POST", "/api/store/commission/openCard"},
  };
  // POST bodies carry id 1, so a handler that reads an id has one. The expected answer is still
  // 403, so the key check must come first.
  for (const auto& endpoint : keyed) {
    const auto answer = std::string(endpoint.method) == "GET"
                            ? http().get(endpoint.path, token)
                            : http().post_json(endpoint.path, {{"id", 1}}, token);
    // The raw body is printed, so a failure that is not JSON can still be read.
    EXPECT_EQ(answer.json()["code"], 403) << endpoint.path << " " << answer.body;
  }
  // The staff list is open to the cashier's staff dialog, without anyone's keys.
  const auto listed = post("/api/store/staff/list", {}, token)["data"]["list"];
  ASSERT_FALSE(listed.empty());
  // Rows listed for a keyless account omit permissions but still carry the job.
  for (const auto& row : listed) {
    EXPECT_FALSE(row.contains("permissions")) << row.dump();
    EXPECT_TRUE(row.contains("job"));
  }
  // What any signed-in account reads still answers.
  for (const auto* path : {"/api/store/auth/info", "/api/store/staff/list", "/api/store/job/list",
                           "/api/store/commission/appointDetail", "/api/store/product/list"}) {
    // These reads answer 0 for the keyless account. Together with the menu GET they form the part
    // of the API that needs only a session.
    EXPECT_EQ(post(path, {}, token)["code"], 0) << path;
  }
  EXPECT_EQ(get("/api/store/menu/list", token)["code"], 0);
}

TEST_F(StaffApi, JobsInUseCannotBeDeleted) {
  const auto admin = login_as_admin();
  // The demo data already has one job, so these two make three.
  const auto hair = save_job("美发师", admin);
  const auto nails = save_job("美甲师", admin);
  auto jobs = post("/api/store/job/list", {}, admin)["data"];
  ASSERT_EQ(jobs.size(), 3u);  // the demo cashier's job first
  // A list entry carries exactly id and name, in the order the jobs were created.
  EXPECT_EQ(jobs[1], (nlohmann::json{{"id", hair}, {"name", "美发师"}}));

  // Duplicate names answer 409 and empty names are refused. Renaming the second job keeps its
  // place at index 2, and an unknown id answers 404.
  const auto duplicate = post("/api/store/job/form", {{"name", "美发师"}}, admin);
  EXPECT_EQ(duplicate["code"], 409);
  EXPECT_EQ(duplicate["msg"], "岗位名称已存在");
  EXPECT_EQ(post("/api/store/job/form", {{"name", ""}}, admin)["msg"], "岗位名称不能为空");
  EXPECT_EQ(post("/api/store/job/form", {{"id", nails}, {"name", "美甲美睫"}}, admin)["code"], 0);
  EXPECT_EQ(post("/api/store/job/list", {}, admin)["data"][2]["name"], "美甲美睫");
  EXPECT_EQ(post("/api/store/job/form", {{"id", 999999}, {"name", "x"}}, admin)["code"], 404);

  // Both new staff hold the hair job, so the refusal message reports 2.
  const auto first = save_staff({{"name", "甲"}, {"job_id", hair}}, admin);
  save_staff({{"name", "乙"}, {"job_id", hair}}, admin);
  const auto held = post("/api/store/job/destroy", {{"id", hair}}, admin);
  EXPECT_EQ(held["code"], 422);
  EXPECT_EQ(held["msg"], "该岗位下还有 2 名员工，请先调整他们的岗位后再删除");
  // A deleted holder does not count; a live one moved away frees the job.
  EXPECT_EQ(post("/api/store/staff/destroy", {{"id", first}}, admin)["code"], 0);
  // Deleting one holder lowers the count to 1.
  EXPECT_EQ(post("/api/store/job/destroy", {{"id", hair}}, admin)["msg"],
            "该岗位下还有 1 名员工，请先调整他们的岗位后再删除");
  const auto second = staff_list({{"name", "乙"}}, admin)["list"][0]["id"].get<long long>();
  // Moving the last live holder to another job is enough for the delete to succeed. The list then
  // has two jobs, and a second delete answers 404.
  save_staff({{"id", second}, {"name", "乙"}, {"job_id", nails}}, admin);
  EXPECT_EQ(post("/api/store/job/destroy", {{"id", hair}}, admin)["code"], 0);
  EXPECT_EQ(post("/api/store/job/list", {}, admin)["data"].size(), 2u);
  EXPECT_EQ(post("/api/store/job/destroy", {{"id", hair}}, admin)["code"], 404);

  // staff:job alone manages jobs, and nothing else of staff.
  const auto keeper = staff_with("13700000008", {"staff:job"});
  // staff:job alone is enough to save jobs, but the same token gets 403 on the staff form.
  EXPECT_GT(save_job("前台", keeper), 0);
  EXPECT_EQ(post("/api/store/staff/form", {{"name", "丙"}}, keeper)["code"], 403);
}

TEST_F(StaffApi, BindingCodeCarriesARandomToken) {
  const auto admin = login_as_admin();
  const auto id = save_staff({{"name", "扫码"}}, admin);
  // The staff id goes in the query string. The answer is a PNG image carried in a data URL.
  const auto first = get("/api/store/staff/qrcode?id=" + std::to_string(id), admin);
  ASSERT_EQ(first["code"], 0) << first.dump();
  const auto url = first["data"]["url"].get<std::string>();
  EXPECT_EQ(url.rfind("data:image/png;base64,", 0), 0u);
  // The token is made once: the same code every time.
  EXPECT_EQ(get("/api/store/staff/qrcode?id=" + std::to_string(id), admin)["data"]["url"], url);
  // An unknown id answers 404, while a request with no id at all is malformed and answers 400.
  EXPECT_EQ(get("/api/store/staff/qrcode?id=999999", admin)["code"], 404);
  EXPECT_EQ(get("/api/store/staff/qrcode", admin)["code"], 400);
}

TEST_F(StaffApi, OtherStoresAndBrandsAreOutOfReach) {
  const auto admin = login_as_admin();
  const auto job = save_job("美发师", admin);
  const auto id = save_staff({{"name", "总店员工"}, {"job_id", job}}, admin);

  // The branch of the same brand: its own staff and jobs.
  const auto branch = login_as_admin();
  // A second admin session switches to the brand's other store, listed at index 1; the original
  // session stays on the main store.
  const auto stores = post("/api/store/account/brand-stores", {}, branch)["data"];
  ASSERT_EQ(
      post("/api/store/account/switch-store", {{"store_id", stores[1]["id"]}}, branch)["code"], 0);
  const auto outsider = register_store("别家的店", "13912340009", "outsider-1");
  // Both the sibling store of the same brand and a store of another brand must see the main
  // store's staff and job as if they did not exist, answering 404 rather than 403.
  for (const auto& token : {branch, outsider}) {
    EXPECT_EQ(post("/api/store/staff/detail", {{"id", id}}, token)["code"], 404);
    EXPECT_EQ(post("/api/store/staff/destroy", {{"id", id}}, token)["code"], 404);
    EXPECT_EQ(post("/api/store/staff/form", {{"id", id}, {"name", "偷改"}}, token)["code"], 404);
    EXPECT_EQ(get("/api/store/staff/qrcode?id=" + std::to_string(id), token)["code"], 404);
    // Even a job id borrowed from another store is reported as a missing job.
    EXPECT_EQ(post("/api/store/staff/form", {{"name", "新人"}, {"job_id", job}}, token)["msg"],
              "岗位不存在");
    EXPECT_EQ(post("/api/store/job/form", {{"id", job}, {"name", "偷改"}}, token)["code"], 404);
    EXPECT_EQ(post("/api/store/job/destroy", {{"id", job}}, token)["code"], 404);
    // Neither store has jobs of its own, so both lists are empty.
    EXPECT_EQ(post("/api/store/job/list", {}, token)["data"].size(), 0u);
    const auto listed = post("/api/store/staff/list", {}, token)["data"]["list"];
    for (const auto& row : listed) {
      EXPECT_NE(row["id"], id);
    }
  }
  // After all the foreign attempts, the record and its job are unchanged.
  EXPECT_EQ(detail(id, admin)["name"], "总店员工");
  EXPECT_EQ(detail(id, admin)["job"]["name"], "美发师");
}

}  // namespace
}  // namespace korva::apitest
