// Sessions over HTTP: register, log in, the user record, keys and menu; wrong passwords, the
// lock, logout, expiry and password changes.
#include <thread>

#include "harness.hpp"

namespace korva::apitest {
namespace {

// SessionApi adds nothing to ApiTest, so these tests run against the server the harness starts
// with its default arguments, and each test starts from its demo accounts.
class SessionApi : public ApiTest {};

// Registering a new store must return a token of its own, and logging in afterwards must return a
// different one. Each login therefore opens a new session instead of handing back the session that
// registration made.
TEST_F(SessionApi, RegisterLoginInfoKeysMenu) {
  const auto registered = register_store("新开的店", "13912340001", "first-pass-1");
  ASSERT_FALSE(registered.empty());
  const auto token = login("13912340001", "first-pass-1");
  ASSERT_FALSE(token.empty());
  EXPECT_NE(token, registered);

  const auto info = post("/api/store/auth/info", {}, token);
  ASSERT_EQ(info["code"], 0) << info.dump();
  // The info record must carry every field the interface reads, even ones a new account leaves
  // empty such as mobile_verified_at, so the check is that the keys exist, not what they hold.
  for (const auto* key : {"id", "name", "avatar", "job", "mobile", "created_at",
                          "mobile_verified_at", "is_admin", "is_brand_admin", "role", "store"}) {
    EXPECT_TRUE(info["data"].contains(key)) << key;
  }
  EXPECT_EQ(info["data"]["mobile"], "13912340001");
  EXPECT_EQ(info["data"]["store"]["name"], "新开的店");
  EXPECT_EQ(info["data"]["role"], "admin");
  // Nineteen characters is the length of text shaped like "2000-01-01 00:00:00", so created_at
  // comes back as formatted text with no fraction or zone suffix.
  EXPECT_EQ(info["data"]["created_at"].get<std::string>().size(), 19u);

  // The registering account is its store's administrator, whose keys come back as the single
  // wildcard "*" rather than a list of every key.
  EXPECT_EQ(get("/api/store/menu/permission/keys", token)["data"], nlohmann::json::array({"*"}));
  const auto menu = get("/api/store/menu/list", token);
  ASSERT_EQ(menu["code"], 0);
  ASSERT_FALSE(menu["data"].empty());
  EXPECT_EQ(menu["data"][0]["name"], "Dashboard");

  const auto stores = post("/api/store/account/brand-stores", {}, token);
  // A freshly registered store is the only store of its new brand and is marked as the main one.
  ASSERT_EQ(stores["data"].size(), 1u);
  EXPECT_EQ(stores["data"][0]["is_main"], 1);
}

TEST_F(SessionApi, WrongPasswordThenLock) {
  const nlohmann::json wrong = {{"mobile", kCashierMobile}, {"password", "not-the-one"}};
  // Four wrong tries each answer 422 with no data. The rfind at position 0 checks only that the
  // message begins with the fixed words, so the server may add text after them.
  for (int i = 0; i < 4; ++i) {
    const auto answer = post("/api/store/auth/login", wrong);
    EXPECT_EQ(answer["code"], 422) << i;
    EXPECT_EQ(answer["msg"].get<std::string>().rfind("手机号或密码错误", 0), 0u) << answer.dump();
    EXPECT_EQ(answer["data"], nullptr);
  }
  // The fifth wrong try answers 429, and so does the right password straight after. The count is
  // therefore kept per mobile and checked before the password is compared.
  const auto locked = post("/api/store/auth/login", wrong);
  EXPECT_EQ(locked["code"], 429);
  EXPECT_EQ(locked["msg"], "登录失败次数过多，请 15 分钟后再试");
  const auto right =
      post("/api/store/auth/login", {{"mobile", kCashierMobile}, {"password", kDemoPassword}});
  EXPECT_EQ(right["code"], 429);
  // Other mobiles are not affected.
  EXPECT_FALSE(login_as_admin().empty());
}

// After logout the same token fails with 401 on both a POST route and a GET route, so revocation
// is checked on every request, not only on the auth endpoints.
TEST_F(SessionApi, LogoutRevokesTheToken) {
  const auto token = login_as_admin();
  ASSERT_EQ(post("/api/store/auth/info", {}, token)["code"], 0);
  EXPECT_EQ(post("/api/store/auth/logout", {}, token)["code"], 0);
  const auto after = post("/api/store/auth/info", {}, token);
  EXPECT_EQ(after["code"], 401);
  EXPECT_EQ(after["msg"], "登录状态已失效，请重新登录");
  EXPECT_EQ(get("/api/store/menu/list", token)["code"], 401);
}

// Two logins by one account give two live sessions. A password change keeps the session that made
// the change and ends the other one.
TEST_F(SessionApi, PasswordChangeEndsOtherSessions) {
  const auto here = login_as_cashier();
  const auto there = login_as_cashier();
  // The password endpoint is sent the mobile and the current password along with the new one.
  const auto changed = post(
      "/api/store/account/password",
      {{"mobile", kCashierMobile}, {"password", kDemoPassword}, {"new_password", "changed-22"}},
      here);
  ASSERT_EQ(changed["code"], 0) << changed.dump();
  EXPECT_EQ(post("/api/store/auth/info", {}, here)["code"], 0);
  EXPECT_EQ(post("/api/store/auth/info", {}, there)["code"], 401);
  EXPECT_FALSE(login(kCashierMobile, "changed-22").empty());
}

// request_code yields the six-digit text code. The reset body also carries the registration form's
// other fields left blank and an empty captcha, and the reset must still succeed with them.
TEST_F(SessionApi, ResetPasswordWithATextCode) {
  const auto token = login_as_cashier();
  const auto code = request_code(kCashierMobile);
  ASSERT_EQ(code.size(), 6u);
  const auto reset = post("/api/store/auth/reset-password", {{"store_name", ""},
                                                             {"industry_id", ""},
                                                             {"account", ""},
                                                             {"password", "reset-pass-9"},
                                                             {"mobile", kCashierMobile},
                                                             {"captcha_key", "k"},
                                                             {"captcha", ""},
                                                             {"verify_code", code}});
  ASSERT_EQ(reset["code"], 0) << reset.dump();
  // The session opened before the reset no longer works, so a reset ends sessions just as a
  // password change does.
  EXPECT_EQ(post("/api/store/auth/info", {}, token)["code"], 401);
  EXPECT_FALSE(login(kCashierMobile, "reset-pass-9").empty());
}

class ShortSessionApi : public ApiTest {
 protected:
  // The test below waits 5.5 seconds against a TTL of 4 without touching the token. The 1.5-second
  // margin keeps it from racing the moment of expiry.
  std::vector<std::string> server_args() const override { return {"--session-ttl", "4"}; }
};

TEST_F(ShortSessionApi, IdleTokensExpireWithCode401) {
  const auto token = login_as_admin();
  ASSERT_EQ(post("/api/store/auth/info", {}, token)["code"], 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(5500));
  const auto expired = post("/api/store/auth/info", {}, token);
  EXPECT_EQ(expired["code"], 401);
  EXPECT_EQ(expired["msg"], "登录状态已失效，请重新登录");
  // Logging out with the dead token still succeeds, so the interface can clean up quietly.
  EXPECT_EQ(post("/api/store/auth/logout", {}, token)["code"], 0);
}

}  // namespace
}  // namespace korva::apitest
