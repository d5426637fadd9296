// Guards against abuse: many wrong passwords at once, registering and resetting to learn which
// mobiles have accounts, and requests in bulk from one address.
#include <thread>

#include "harness.hpp"

namespace korva::apitest {
namespace {

constexpr const char* kUnknownMobile = "13912349999";

class LoginLockApi : public ApiTest {
 protected:
  std::vector<std::string> server_args() const override { return {"--threads", "4"}; }
};

// Parallel tries cannot check more passwords than the limit (5): four answer "wrong", the
// fifth sets the lock, every other one finds the mobile locked.
TEST_F(LoginLockApi, ParallelWrongPasswordsCheckAtMostTheLimit) {
  constexpr int kTries = 64;
  std::vector<nlohmann::json> answers(kTries);
  std::vector<std::thread> tries;
  for (int i = 0; i < kTries; ++i) {
    tries.emplace_back([this, &answers, i] {
      answers[i] =
          http()
              .post_json("/api/store/auth/login",
                         {{"mobile", kCashierMobile}, {"password", "wrong-" + std::to_string(i)}})
              .json();
    });
  }
  for (auto& t : tries) t.join();
  int wrong = 0;
  int locked = 0;
  for (const auto& answer : answers) {
    ASSERT_TRUE(answer.is_object());
    if (answer["code"] == 422) ++wrong;
    if (answer["code"] == 429) ++locked;
  }
  EXPECT_EQ(wrong, 4) << "passwords checked past the lock";
  EXPECT_EQ(wrong + locked, kTries);
  // The lock holds after the burst, even for the right password.
  const auto right =
      post("/api/store/auth/login", {{"mobile", kCashierMobile}, {"password", kDemoPassword}});
  EXPECT_EQ(right["code"], 429) << right.dump();
  EXPECT_EQ(right["msg"], "登录失败次数过多，请 15 分钟后再试");
}

// Each round starts a fresh count: the right password in the middle of a burst clears it.
TEST_F(LoginLockApi, RightPasswordClearsTheCount) {
  const nlohmann::json wrong = {{"mobile", kCashierMobile}, {"password", "not-the-one"}};
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 4; ++i) EXPECT_EQ(post("/api/store/auth/login", wrong)["code"], 422);
    EXPECT_FALSE(login_as_cashier().empty()) << "round " << round;
  }
}

// Register and reset-password answer a registered and an unknown mobile alike until a valid
// text-message code proves the caller holds the mobile.
class AccountCheckApi : public ApiTest {
 protected:
  std::vector<std::string> server_args() const override { return {"--code-resend-seconds", "0"}; }
};

nlohmann::json register_body(const std::string& mobile, const std::string& code) {
  return {{"store_name", "新店"}, {"industry_id", 11},   {"password", "shop-pass-1"},
          {"mobile", mobile},     {"verify_code", code}, {"captcha_key", ""},
          {"captcha", ""}};
}

nlohmann::json reset_body(const std::string& mobile, const std::string& code) {
  return {{"mobile", mobile}, {"verify_code", code}, {"password", "reset-pass-1"}};
}

TEST_F(AccountCheckApi, RegisterAndResetAnswerAlikeForKnownAndUnknownMobiles) {
  struct Case {
    const char* path;
    nlohmann::json (*body)(const std::string&, const std::string&);
  };
  const Case cases[] = {{"/api/store/auth/register", register_body},
                        {"/api/store/auth/reset-password", reset_body}};
  // No code was ever sent to either mobile.
  for (const auto& c : cases) {
    const auto known = post(c.path, c.body(kAdminMobile, "123456"));
    const auto unknown = post(c.path, c.body(kUnknownMobile, "123456"));
    EXPECT_EQ(known, unknown) << c.path;
    EXPECT_EQ(known["msg"], "短信验证码已失效，请重新获取") << c.path;
  }
  // Codes were sent to both; a wrong one is typed.
  const auto known_wrong = request_code(kAdminMobile) == "000000" ? "000001" : "000000";
  const auto unknown_wrong = request_code(kUnknownMobile) == "000000" ? "000001" : "000000";
  for (const auto& c : cases) {
    const auto known = post(c.path, c.body(kAdminMobile, known_wrong));
    const auto unknown = post(c.path, c.body(kUnknownMobile, unknown_wrong));
    EXPECT_EQ(known, unknown) << c.path;
    EXPECT_EQ(known["msg"], "短信验证码错误") << c.path;
  }
  // With a valid code the answer may tell: the mobile proved to be the caller's.
  const auto taken =
      post("/api/store/auth/register", register_body(kAdminMobile, request_code(kAdminMobile)));
  EXPECT_EQ(taken["code"], 409);
  EXPECT_EQ(taken["msg"], "该手机号已注册，请直接登录");
  const auto missing = post("/api/store/auth/reset-password",
                            reset_body(kUnknownMobile, request_code(kUnknownMobile)));
  EXPECT_EQ(missing["code"], 422);
  EXPECT_EQ(missing["msg"], "该手机号未注册");
}

// Limits per client address on the public endpoints (all tests come from 127.0.0.1).
class AddressLimitApi : public ApiTest {
 protected:
  std::vector<std::string> server_args() const override {
    return {"--captchas-per-address-hour", "3", "--code-checks-per-address-hour", "3"};
  }
};

TEST_F(AddressLimitApi, CaptchasAreLimitedPerAddress) {
  for (int i = 0; i < 3; ++i) EXPECT_EQ(get("/api/captcha/get")["code"], 0) << i;
  const auto refused = get("/api/captcha/get");
  EXPECT_EQ(refused["code"], 429);
  EXPECT_EQ(refused["msg"], "获取图形验证码过于频繁，请稍后再试");
}

TEST_F(AddressLimitApi, RegisterAndResetTriesAreLimitedPerAddress) {
  // Register and reset-password share the count.
  EXPECT_EQ(post("/api/store/auth/register", register_body(kUnknownMobile, "123456"))["code"], 422);
  EXPECT_EQ(post("/api/store/auth/reset-password", reset_body(kAdminMobile, "123456"))["code"],
            422);
  EXPECT_EQ(post("/api/store/auth/register", register_body(kAdminMobile, "123456"))["code"], 422);
  const auto refused = post("/api/store/auth/reset-password", reset_body(kAdminMobile, "123456"));
  EXPECT_EQ(refused["code"], 429);
  EXPECT_EQ(refused["msg"], "操作过于频繁，请稍后再试");
}

}  // namespace
}  // namespace korva::apitest
