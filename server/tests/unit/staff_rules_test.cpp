// Which permission keys an editor may give a staff member, and whom it may change.
#include "areas/staff/staff_rules.hpp"

#include <gtest/gtest.h>

#include "core/api_error.hpp"

namespace korva::server::staff {
namespace {

Caller caller(std::int64_t id, std::vector<std::string> keys, bool admin = false,
              bool brand_admin = false) {
  CallerData data;
  data.account_id = id;
  data.permissions = admin ? std::vector<std::string>{"*"} : std::move(keys);
  data.is_admin = admin || brand_admin;
  data.is_brand_admin = brand_admin;
  return Caller(std::move(data));
}

ErrorCode code_of(const std::function<void()>& action) {
  try {
    action();
  } catch (const ApiError& e) {
    return e.code();
  }
  return static_cast<ErrorCode>(0);
}

TEST(StaffRules, KeysAreCheckedAgainstTheCatalogueAndTheEditor) {
  const auto admin = caller(1, {}, true);
  const auto manager = caller(2, {"staff:form", "member:list", "trade:order"});
  using Keys = std::vector<std::string>;
  struct Case {
    const char* name;
    const Caller& editor;
    Keys wanted;
    Keys held;
    ErrorCode code;
    Keys saved;
  };
  const Case cases[] = {
      {"an administrator gives anything",
       admin,
       {"order:refund", "member:list"},
       {},
       static_cast<ErrorCode>(0),
       {"member:list", "order:refund"}},
      {"repeats dropped, catalogue order",
       manager,
       {"trade:order", "member:list", "trade:order"},
       {},
       static_cast<ErrorCode>(0),
       {"trade:order", "member:list"}},
      {"a key outside the catalogue", admin, {"member:everything"}, {}, ErrorCode::kInvalid, {}},
      {"the all-keys mark is not a key", admin, {"*"}, {}, ErrorCode::kInvalid, {}},
      {"a key the editor lacks",
       manager,
       {"member:list", "order:refund"},
       {},
       ErrorCode::kForbidden,
       {}},
      {"a key the staff member already holds may stay",
       manager,
       {"order:refund", "trade:order"},
       {"order:refund"},
       static_cast<ErrorCode>(0),
       {"trade:order", "order:refund"}},
      {"the starting key needs no holder",
       manager,
       {"stats:my-performance"},
       {},
       static_cast<ErrorCode>(0),
       {"stats:my-performance"}},
      {"nothing chosen", manager, {}, {"order:refund"}, static_cast<ErrorCode>(0), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Keys saved;
    EXPECT_EQ(code_of([&] { saved = checked_permissions(c.wanted, c.editor, c.held); }), c.code);
    if (c.code == static_cast<ErrorCode>(0)) {
      EXPECT_EQ(saved, c.saved);
    }
  }
  try {
    (void)checked_permissions({"order:refund"}, manager, {});
  } catch (const ApiError& e) {
    EXPECT_STREQ(e.what(), "不能分配您自己没有的权限：订单退款（order:refund）");
  }
}

TEST(StaffRules, WhoMayChangeWhom) {
  StaffRow brand_admin;
  brand_admin.id = 1;
  brand_admin.is_admin = true;
  brand_admin.is_brand_admin = true;
  StaffRow store_admin;
  store_admin.id = 2;
  store_admin.is_admin = true;
  StaffRow clerk;
  clerk.id = 3;
  const auto owner = caller(1, {}, false, true);
  const auto admin = caller(2, {}, true);
  const auto manager = caller(4, {"staff:form"});
  const auto self_clerk = caller(3, {"staff:form"});
  const auto ok = static_cast<ErrorCode>(0);
  struct Case {
    const char* name;
    const Caller& editor;
    const StaffRow& target;
    Change change;
    ErrorCode code;
  };
  const Case cases[] = {
      {"owner edits itself", owner, brand_admin, Change::kEdit, ok},
      {"owner cannot disable itself", owner, brand_admin, Change::kDisable, ErrorCode::kRefused},
      {"owner cannot delete itself", owner, brand_admin, Change::kDelete, ErrorCode::kRefused},
      {"store admin cannot edit the owner", admin, brand_admin, Change::kEdit, ErrorCode::kRefused},
      {"nobody disables the owner", admin, brand_admin, Change::kDisable, ErrorCode::kRefused},
      {"owner edits a store admin", owner, store_admin, Change::kEdit, ok},
      {"owner disables a store admin", owner, store_admin, Change::kDisable, ok},
      {"a manager cannot edit an admin", manager, store_admin, Change::kEdit,
       ErrorCode::kForbidden},
      {"a manager edits a clerk", manager, clerk, Change::kEdit, ok},
      {"a manager disables a clerk", manager, clerk, Change::kDisable, ok},
      {"a manager deletes a clerk", manager, clerk, Change::kDelete, ok},
      {"a clerk edits itself", self_clerk, clerk, Change::kEdit, ok},
      {"a clerk cannot disable itself", self_clerk, clerk, Change::kDisable, ErrorCode::kRefused},
      {"a clerk cannot delete itself", self_clerk, clerk, Change::kDelete, ErrorCode::kRefused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(code_of([&] { check_may_change(c.editor, c.target, c.change); }), c.code);
  }
}

}  // namespace
}  // namespace korva::server::staff
