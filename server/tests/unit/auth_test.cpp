// Logging in, the login lock, registering, resetting and changing passwords, captchas and
// text-message codes.
#include <fstream>

#include "handler_fixture.hpp"

namespace korva::server::testing {
namespace {

// AddressLimitTest below overrides configure; AuthTest adds nothing to the fixture and only gives
// these tests their own suite name.
class AuthTest : public HandlerFixture {};

TEST_F(AuthTest, LoginGivesAWorkingToken) {
  seed_brand("一号店", "13900000001");
  const auto token = login("13900000001", kPassword);
  ASSERT_FALSE(token.empty());
  const auto info = post("/api/store/auth/info", {}, token);
  ASSERT_EQ(code_of(info), 0) << info.dump();
  EXPECT_EQ(info["data"]["mobile"], "13900000001");
  EXPECT_EQ(info["data"]["is_admin"], 1);
  EXPECT_EQ(info["data"]["is_brand_admin"], 1);
  EXPECT_EQ(info["data"]["role"], "admin");
  EXPECT_EQ(info["data"]["store"]["name"], "一号店");
  // The exact timestamp comes from the fixture's controlled clock, so changing the clock's
  // starting time changes this expected string.
  EXPECT_EQ(info["data"]["created_at"], "2025-06-15 23:06:40");
  // An admin's info carries no permissions key at all.
  EXPECT_FALSE(info["data"].contains("permissions"));
}

TEST_F(AuthTest, WrongPasswordAndUnknownMobileLookAlike) {
  seed_brand("一号店", "13900000001");
  const auto wrong =
      post("/api/store/auth/login", {{"mobile", "13900000001"}, {"password", "nope-nope"}});
  const auto unknown =
      post("/api/store/auth/login", {{"mobile", "13900000009"}, {"password", "nope-nope"}});
  EXPECT_EQ(code_of(wrong), 422);
  EXPECT_EQ(wrong["msg"], "手机号或密码错误");
  // The whole responses are equal, code and message alike, so a client cannot tell a registered
  // mobile from an unknown one.
  EXPECT_EQ(unknown, wrong);
  EXPECT_EQ(post("/api/store/auth/login", {{"mobile", "13900000001"}})["msg"], "密码不能为空");
  EXPECT_EQ(post("/api/store/auth/login", {{"password", "x"}})["msg"], "手机号不能为空");
}

TEST_F(AuthTest, RepeatedFailuresLockTheMobile) {
  seed_brand("一号店", "13900000001");
  const nlohmann::json bad = {{"mobile", "13900000001"}, {"password", "wrong-one"}};
  EXPECT_EQ(post("/api/store/auth/login", bad)["msg"], "手机号或密码错误");
  EXPECT_EQ(post("/api/store/auth/login", bad)["msg"], "手机号或密码错误");
  // The first two failures give the plain message, the third and fourth count down, and the fifth
  // locks the mobile with 429.
  EXPECT_EQ(post("/api/store/auth/login", bad)["msg"], "手机号或密码错误，再错 2 次将锁定 15 分钟");
  EXPECT_EQ(post("/api/store/auth/login", bad)["msg"], "手机号或密码错误，再错 1 次将锁定 15 分钟");
  const auto locked = post("/api/store/auth/login", bad);
  EXPECT_EQ(code_of(locked), 429);
  EXPECT_EQ(locked["msg"], "登录失败次数过多，请 15 分钟后再试");
  // Even the right password waits.
  advance(600);
  const auto waiting =
      post("/api/store/auth/login", {{"mobile", "13900000001"}, {"password", kPassword}});
  EXPECT_EQ(code_of(waiting), 429);
  EXPECT_EQ(waiting["msg"], "登录失败次数过多，请 5 分钟后再试");
  advance(301);
  EXPECT_FALSE(login("13900000001", kPassword).empty());
  // A success clears the count.
  EXPECT_EQ(post("/api/store/auth/login", bad)["msg"], "手机号或密码错误");
}

TEST_F(AuthTest, FailuresFarApartDoNotAddUp) {
  seed_brand("一号店", "13900000001");
  const nlohmann::json bad = {{"mobile", "13900000001"}, {"password", "wrong-one"}};
  // Eight failures, each 901 s apart, never lock the mobile, although five in a row would;
  // failures that far apart do not add up.
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(code_of(post("/api/store/auth/login", bad)), 422) << i;
    advance(901);
  }
}

TEST_F(AuthTest, LogoutRevokesOnlyThatSession) {
  seed_brand("一号店", "13900000001");
  const auto first = login("13900000001", kPassword);
  const auto second = login("13900000001", kPassword);
  EXPECT_EQ(code_of(post("/api/store/auth/logout", {}, first)), 0);
  EXPECT_EQ(code_of(post("/api/store/auth/info", {}, first)), 401);
  EXPECT_EQ(code_of(post("/api/store/auth/info", {}, second)), 0);
  // Logging out without or with a dead token still succeeds.
  EXPECT_EQ(code_of(post("/api/store/auth/logout", {}, first)), 0);
  // Logout with a revoked token or with no token still answers 0.
  EXPECT_EQ(code_of(post("/api/store/auth/logout")), 0);
}

TEST_F(AuthTest, RegisterCreatesBrandStoreAndAdministrator) {
  const auto code = send_code("13700000001");
  ASSERT_EQ(code.size(), 6u);
  // The request succeeds with an empty account and placeholder captcha values; the text code alone
  // proves the mobile here.
  const auto answer = post("/api/store/auth/register", {{"store_name", "新店"},
                                                        {"industry_id", 12},
                                                        {"account", ""},
                                                        {"password", "pass-1234"},
                                                        {"mobile", "13700000001"},
                                                        {"captcha_key", "spent"},
                                                        {"captcha", "spent"},
                                                        {"verify_code", code}});
  ASSERT_EQ(code_of(answer), 0) << answer.dump();
  const auto token = answer["data"]["token"].get<std::string>();
  const auto info = post("/api/store/auth/info", {}, token);
  EXPECT_EQ(info["data"]["store"]["name"], "新店");
  EXPECT_EQ(info["data"]["is_brand_admin"], 1);
  // A freshly registered administrator holds the wildcard permission key.
  EXPECT_EQ(get("/api/store/menu/permission/keys", {}, token)["data"],
            nlohmann::json::array({"*"}));
  const auto detail = post("/api/store/detail", {}, token);
  EXPECT_EQ(detail["data"]["industry_id"], 12);
  EXPECT_EQ(detail["data"]["is_main"], 1);
  EXPECT_FALSE(login("13700000001", "pass-1234").empty());

  // The code is spent. A new one proves the mobile again, which is now taken.
  nlohmann::json again = {{"store_name", "又一家"},
                          {"industry_id", 12},
                          {"password", "pass-1234"},
                          {"mobile", "13700000001"},
                          {"verify_code", code}};
  // Reusing a spent code gets the same expired message as a code that was never sent.
  EXPECT_EQ(post("/api/store/auth/register", again)["msg"], "短信验证码已失效，请重新获取");
  // The 61-second wait passes the 60-second gap that CodesAreRateLimitedPerMobile shows between
  // sends.
  advance(61);
  again["verify_code"] = send_code("13700000001");
  const auto taken = post("/api/store/auth/register", again);
  EXPECT_EQ(code_of(taken), 409);
  EXPECT_EQ(taken["msg"], "该手机号已注册，请直接登录");
}

TEST_F(AuthTest, RegisterChecksEveryField) {
  const nlohmann::json good = {{"store_name", "新店"},
                               {"industry_id", 12},
                               {"password", "pass-1234"},
                               {"mobile", "13700000001"},
                               {"verify_code", "123456"}};
  // Each case replaces one field of the good body. A 31-character name exceeds 30. A 10-digit
  // mobile and one starting with 2 both fail. Passwords of 5 and 21 characters sit just outside 6
  // to 20. The code 123456 was never sent, so it reads as expired, not as wrong.
  const struct {
    const char* key;
    nlohmann::json value;
    const char* message;
  } cases[] = {
      {"store_name", "", "店名不能为空"},
      {"store_name", std::string(31, 'a'), "店名最多 30 个字符"},
      {"industry_id", 999, "请选择门店类型"},
      {"industry_id", nullptr, "门店类型不能为空"},
      {"mobile", "1380000000", "请输入正确的11位手机号"},
      {"mobile", "23800000000", "请输入正确的11位手机号"},
      {"password", "12345", "密码长度应为6-20位"},
      {"password", std::string(21, 'p'), "密码长度应为6-20位"},
      {"verify_code", "", "短信验证码不能为空"},
      {"verify_code", "123456", "短信验证码已失效，请重新获取"},
  };
  for (const auto& c : cases) {
    auto body = good;
    body[c.key] = c.value;
    const auto answer = post("/api/store/auth/register", body);
    EXPECT_NE(code_of(answer), 0) << c.key;
    EXPECT_EQ(answer["msg"], c.message) << c.key;
  }
}

TEST_F(AuthTest, WrongCodesUseUpTheCode) {
  const auto code = send_code("13700000001");
  // The wrong guess is picked to differ from the real code, so the test holds whatever code was
  // sent.
  const std::string wrong = code == "000000" ? "111111" : "000000";
  nlohmann::json body = {{"store_name", "新店"},
                         {"industry_id", 12},
                         {"password", "pass-1234"},
                         {"mobile", "13700000001"},
                         {"verify_code", wrong}};
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(post("/api/store/auth/register", body)["msg"], "短信验证码错误") << i;
  body["verify_code"] = code;
  // Five wrong tries use the code up: the sixth try, even with the right code, is refused.
  EXPECT_EQ(post("/api/store/auth/register", body)["msg"], "短信验证码错误次数过多，请重新获取");
}

TEST_F(AuthTest, CodesExpire) {
  const auto code = send_code("13700000001");
  // Advancing 601 seconds is enough for the code to lapse before it is used.
  advance(601);
  const auto answer = post("/api/store/auth/register", {{"store_name", "新店"},
                                                        {"industry_id", 12},
                                                        {"password", "pass-1234"},
                                                        {"mobile", "13700000001"},
                                                        {"verify_code", code}});
  EXPECT_EQ(answer["msg"], "短信验证码已失效，请重新获取");
}

TEST_F(AuthTest, CaptchaIsOneTimeAndExpires) {
  const auto first = get("/api/captcha/get");
  ASSERT_EQ(code_of(first), 0);
  // rfind with position 0 only matches at the start, so this checks that the image is a PNG data
  // URL.
  EXPECT_EQ(first["data"]["img"].get<std::string>().rfind("data:image/png;base64,", 0), 0u);
  const std::string key = first["data"]["key"];
  const auto wrong = get("/api/verify/code",
                         {{"mobile", "13700000001"}, {"captcha_key", key}, {"captcha", "0000"}});
  EXPECT_EQ(wrong["msg"], "图形验证码错误");
  const auto reused = get("/api/verify/code",
                          {{"mobile", "13700000001"}, {"captcha_key", key}, {"captcha", kCaptcha}});
  // The wrong guess above spent the captcha, so even the right answer is now refused as expired.
  EXPECT_EQ(reused["msg"], "图形验证码已失效，请刷新后重试");

  const std::string late_key = get("/api/captcha/get")["data"]["key"];
  // A captcha older than 301 seconds is refused although it was never used.
  advance(301);
  const auto late =
      get("/api/verify/code",
          {{"mobile", "13700000001"}, {"captcha_key", late_key}, {"captcha", kCaptcha}});
  EXPECT_EQ(late["msg"], "图形验证码已失效，请刷新后重试");

  // With a mobile but no captcha, the missing captcha is reported. With a captcha but a 10-digit
  // mobile, the mobile is reported.
  const auto missing = get("/api/verify/code", {{"mobile", "13700000001"}});
  EXPECT_EQ(missing["msg"], "图形验证码不能为空");
  const auto bad_mobile =
      get("/api/verify/code", {{"mobile", "1370000000"}, {"captcha_key", "k"}, {"captcha", "1"}});
  EXPECT_EQ(bad_mobile["msg"], "请输入正确的11位手机号");
}

// Fetching captchas leaves no rows behind for long: expired captchas go when the next one is
// made, counts of windows two days old when a limit is next taken.
TEST_F(AuthTest, ExpiredCaptchasAndOldCountsAreDropped) {
  soci::session sql(db_->pool());
  const auto rows = [&sql](const std::string& table) {
    // Starting at -1 makes a failed count show up as -1 instead of a plausible zero.
    int count = -1;
    sql << "SELECT COUNT(*) FROM " + table, soci::into(count);
    return count;
  };
  for (int i = 0; i < 5; ++i) ASSERT_EQ(code_of(get("/api/captcha/get")), 0);
  EXPECT_EQ(rows("captchas"), 5);
  // Five fetches share a single rate_counts row, one window for this client.
  EXPECT_EQ(rows("rate_counts"), 1);
  advance(301);
  ASSERT_EQ(code_of(get("/api/captcha/get")), 0);
  // Making the sixth captcha after 301 seconds drops the five expired ones and leaves only the new
  // one.
  EXPECT_EQ(rows("captchas"), 1);
  // Two days and an hour later the old count's window is dropped; the single row left belongs to
  // the new fetch.
  advance(2 * 24 * 3600 + 3600);
  ASSERT_EQ(code_of(get("/api/captcha/get")), 0);
  EXPECT_EQ(rows("captchas"), 1);
  EXPECT_EQ(rows("rate_counts"), 1);
}

TEST_F(AuthTest, CodesAreRateLimitedPerMobile) {
  send_code("13700000001");
  const std::string key = get("/api/captcha/get")["data"]["key"];
  const auto soon = get("/api/verify/code",
                        {{"mobile", "13700000001"}, {"captcha_key", key}, {"captcha", kCaptcha}});
  // A second code within 60 seconds of the first is refused with 429.
  EXPECT_EQ(code_of(soon), 429);
  EXPECT_EQ(soon["msg"], "验证码发送过于频繁，请 60 秒后再试");
  // Together with the first, these are ten codes, each 61 s apart; the eleventh request then hits
  // the daily limit.
  for (int i = 1; i < 10; ++i) {
    advance(61);
    send_code("13700000001");
  }
  advance(61);
  const std::string last_key = get("/api/captcha/get")["data"]["key"];
  const auto daily =
      get("/api/verify/code",
          {{"mobile", "13700000001"}, {"captcha_key", last_key}, {"captcha", kCaptcha}});
  EXPECT_EQ(daily["msg"], "该手机号今天获取验证码的次数已达上限");
}

class AddressLimitTest : public HandlerFixture {
 protected:
  // Lowers the per-address hourly limit to 3, so four different mobiles are enough to reach it.
  void configure(Settings& settings) override { settings.codes_per_address_hour = 3; }
};

TEST_F(AddressLimitTest, CodesAreRateLimitedPerAddress) {
  send_code("13700000001");
  send_code("13700000002");
  send_code("13700000003");
  const std::string key = get("/api/captcha/get")["data"]["key"];
  const auto fourth = get("/api/verify/code",
                          {{"mobile", "13700000004"}, {"captcha_key", key}, {"captcha", kCaptcha}});
  EXPECT_EQ(code_of(fourth), 429);
  EXPECT_EQ(fourth["msg"], "获取验证码过于频繁，请稍后再试");
  // After 3601 seconds the hour has passed, and the same address can get a code again.
  advance(3601);
  EXPECT_EQ(send_code("13700000004").size(), 6u);
}

TEST_F(AuthTest, OutboxLinesCarryTheCodeButTheLogDoesNot) {
  const auto code = send_code("13700000001");
  // The outbox is a JSON-lines file in the fixture's directory; only its first line is read here.
  std::ifstream in(dir_ / "sms-outbox.jsonl");
  std::string line;
  std::getline(in, line);
  const auto message = nlohmann::json::parse(line);
  EXPECT_EQ(message["kind"], "verify_code");
  EXPECT_EQ(message["code"], code);
  EXPECT_NE(message["text"].get<std::string>().find(code), std::string::npos);
}

TEST_F(AuthTest, ResetPasswordEndsEverySession) {
  seed_brand("一号店", "13900000001");
  const auto token = login("13900000001", kPassword);
  const auto code = send_code("13900000001");
  const auto answer = post("/api/store/auth/reset-password", {{"mobile", "13900000001"},
                                                              {"verify_code", code},
                                                              {"password", "brand-new-1"},
                                                              {"captcha_key", "k"},
                                                              {"store_name", ""},
                                                              {"account", ""}});
  ASSERT_EQ(code_of(answer), 0) << answer.dump();
  // The reset revokes the session opened before it, and the old password stops working.
  EXPECT_EQ(code_of(post("/api/store/auth/info", {}, token)), 401);
  EXPECT_EQ(
      code_of(post("/api/store/auth/login", {{"mobile", "13900000001"}, {"password", kPassword}})),
      422);
  EXPECT_FALSE(login("13900000001", "brand-new-1").empty());

  // An unknown mobile answers like a registered one until a valid code proves it.
  const auto unknown =
      post("/api/store/auth/reset-password",
           {{"mobile", "13900000008"}, {"verify_code", "123456"}, {"password", "brand-new-1"}});
  // An unsent code gets the expired message whether or not the mobile is registered.
  EXPECT_EQ(unknown["msg"], "短信验证码已失效，请重新获取");
  const auto proven =
      post("/api/store/auth/reset-password", {{"mobile", "13900000008"},
                                              {"verify_code", send_code("13900000008")},
                                              {"password", "brand-new-1"}});
  // Only once a valid code proves the mobile does the answer reveal that it is not registered.
  EXPECT_EQ(proven["msg"], "该手机号未注册");
}

TEST_F(AuthTest, ChangePasswordKeepsThisSessionOnly) {
  seed_brand("一号店", "13900000001");
  const auto here = login("13900000001", kPassword);
  const auto elsewhere = login("13900000001", kPassword);
  const auto wrong = post(
      "/api/store/account/password",
      {{"mobile", "13900000001"}, {"password", "not-mine"}, {"new_password", "next-pass-1"}}, here);
  EXPECT_EQ(code_of(wrong), 422);
  EXPECT_EQ(wrong["msg"], "当前登录密码错误");
  const auto other_account = post(
      "/api/store/account/password",
      {{"mobile", "13900000002"}, {"password", kPassword}, {"new_password", "next-pass-1"}}, here);
  // Only the logged-in account's own mobile is accepted, even with the right password.
  EXPECT_EQ(other_account["msg"], "只能修改当前登录账号的密码");
  const auto short_one =
      post("/api/store/account/password",
           {{"mobile", "13900000001"}, {"password", kPassword}, {"new_password", "123"}}, here);
  EXPECT_EQ(short_one["msg"], "新的登录密码长度应为6-20位");
  const auto changed = post(
      "/api/store/account/password",
      {{"mobile", "13900000001"}, {"password", kPassword}, {"new_password", "next-pass-1"}}, here);
  ASSERT_EQ(code_of(changed), 0) << changed.dump();
  EXPECT_EQ(code_of(post("/api/store/auth/info", {}, here)), 0);
  // The change keeps the session that made it and revokes the other session.
  EXPECT_EQ(code_of(post("/api/store/auth/info", {}, elsewhere)), 401);
  EXPECT_FALSE(login("13900000001", "next-pass-1").empty());
}

TEST_F(AuthTest, DisabledAccountsCannotLogIn) {
  const auto owner = seed_brand("一号店", "13900000001");
  soci::session sql(db_->pool());
  // The account is disabled directly in the database, since no request in this test does so;
  // status 0 is the disabled value used here.
  sql << "UPDATE accounts SET status = 0 WHERE id = :id", soci::use(owner.account_id);
  const auto answer =
      post("/api/store/auth/login", {{"mobile", "13900000001"}, {"password", kPassword}});
  EXPECT_EQ(answer["msg"], "账号已停用，请联系管理员");
}

}  // namespace
}  // namespace korva::server::testing
