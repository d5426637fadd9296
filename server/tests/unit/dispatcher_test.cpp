// The dispatcher's rules, the same for every endpoint: envelope, sessions, permissions,
// input decoding and the mapping of failures.
#include "core/api_error.hpp"
#include "core/context.hpp"
#include "handler_fixture.hpp"

namespace korva::server::testing {
namespace {

// The fixture caps JSON bodies at 4096 bytes and sessions at 3600 s. The 413 message's 4 KB and
// the second counts in the expiry test are measured against these.
class DispatcherTest : public HandlerFixture {
 protected:
  void configure(Settings& settings) override {
    settings.max_json_bytes = 4096;
    settings.session_ttl = std::chrono::seconds(3600);
  }
  // Adds four public or scoped test routes. boom throws with a detail that must not reach the
  // client. sql runs invalid SQL through the context. brand is brand-wide yet asks for a store.
  // empty returns null for the envelope test.
  void extra_routes(RouteTable& routes) override {
    routes.add({.path = "/api/test/boom",
                .access = Access::kPublic,
                .handler = [](Ctx&) -> nlohmann::json {
                  throw std::runtime_error("disk on fire: secret detail");
                }});
    routes.add({.path = "/api/test/sql",
                .access = Access::kPublic,
                .handler = [](Ctx& ctx) -> nlohmann::json {
                  ctx.db() << "SELECT nope FROM nowhere";
                  return nullptr;
                }});
    routes.add({.path = "/api/test/brand",
                .access = Access::kBrand,
                .handler = [](Ctx& ctx) -> nlohmann::json {
                  (void)ctx.store();  // a brand-wide handler may not reach one store
                  // Reached only if ctx.store() returns; the test below expects 500, so asking a
                  // brand-wide context for a store fails as an unexpected error.
                  return nullptr;
                }});
    routes.add({.path = "/api/test/empty",
                .access = Access::kStore,
                .handler = [](Ctx&) -> nlohmann::json { return nullptr; }});
  }
};

// A handler returning nullptr yields the full envelope with data null, not a missing data key.
TEST_F(DispatcherTest, SuccessEnvelope) {
  const auto owner = seed_brand("一号店", "13900000001");
  const auto answer = post("/api/test/empty", nlohmann::json::object(), owner.token);
  EXPECT_EQ(answer, (nlohmann::json{{"code", 0}, {"msg", "ok"}, {"data", nullptr}}));
}

// An unknown path gets 404 with the path echoed in the message. GET and any other method on a POST
// route get 405, not 404.
TEST_F(DispatcherTest, UnknownPathsAndMethods) {
  EXPECT_EQ(code_of(post("/api/store/nothing-here")), 404);
  EXPECT_EQ(post("/api/store/nothing-here")["msg"], "接口不存在：/api/store/nothing-here");
  EXPECT_EQ(code_of(get("/api/store/auth/login")), 405);
  EXPECT_EQ(code_of(call(Method::kOther, "/api/store/auth/login")), 405);
}

// A missing token is told to log in; an unknown token or one of another length gets the
// expired-session message. All three are 401, and the owner's real token still passes.
TEST_F(DispatcherTest, SessionsAreRequiredAndChecked) {
  const auto owner = seed_brand("一号店", "13900000001");
  const struct {
    const char* what;
    std::string token;
    const char* message;
  } cases[] = {
      {"no token", "", "请先登录"},
      {"unknown token", "not-a-token", "登录状态已失效，请重新登录"},
      {"token of another length", std::string(500, 'a'), "登录状态已失效，请重新登录"},
  };
  for (const auto& c : cases) {
    const auto answer = post("/api/store/auth/info", nlohmann::json::object(), c.token);
    EXPECT_EQ(code_of(answer), 401) << c.what;
    EXPECT_EQ(answer["msg"], c.message) << c.what;
  }
  EXPECT_EQ(code_of(post("/api/store/auth/info", {}, owner.token)), 0);
}

// With a 3600 s lifetime, the call at 4801 s would fail without the renewal made at 1801 s.
TEST_F(DispatcherTest, SessionsExpireWhenIdleAndRenewWhenUsed) {
  const auto owner = seed_brand("一号店", "13900000001");
  advance(1800 + 1);  // past half the lifetime: this use renews it
  ASSERT_EQ(code_of(post("/api/store/auth/info", {}, owner.token)), 0);
  advance(3000);  // 4801 s after login: alive only thanks to the renewal
  ASSERT_EQ(code_of(post("/api/store/auth/info", {}, owner.token)), 0);
  advance(3601);  // idle for longer than the lifetime
  EXPECT_EQ(code_of(post("/api/store/auth/info", {}, owner.token)), 401);
}

// Setting status 0 directly in the table is enough: the still-valid token is refused on its next
// use, so account status is checked per request.
TEST_F(DispatcherTest, DisabledAccountsLoseTheirSessions) {
  const auto owner = seed_brand("一号店", "13900000001");
  soci::session sql(db_->pool());
  sql << "UPDATE accounts SET status = 0 WHERE id = :id", soci::use(owner.account_id);
  EXPECT_EQ(code_of(post("/api/store/auth/info", {}, owner.token)), 401);
}

// The cashier holds only trade:order and the keeper only mine:money. store/form needs
// setting:index and names it in the 403 message. store/detail accepts mine:money among its keys.
// The owner, a brand administrator, passes both.
TEST_F(DispatcherTest, PermissionKeysAndBrandAdministrators) {
  const auto owner = seed_brand("一号店", "13900000001");
  const auto cashier = add_staff(owner, owner.store_id, "13900000002", {"trade:order"});
  const auto keeper = add_staff(owner, owner.store_id, "13900000003", {"mine:money"});

  const auto denied = post("/api/store/form", {{"name", "改名"}}, cashier.token);
  EXPECT_EQ(code_of(denied), 403);
  EXPECT_EQ(denied["msg"], "没有操作权限：门店设置（setting:index）");
  // Any one of the declared keys opens the route.
  EXPECT_EQ(code_of(post("/api/store/detail", {}, keeper.token)), 0);
  EXPECT_EQ(code_of(post("/api/store/detail", {}, cashier.token)), 403);
  EXPECT_EQ(code_of(post("/api/store/detail", {}, owner.token)), 0);

  const auto not_brand =
      post("/api/store/account/switch-store", {{"store_id", owner.store_id}}, cashier.token);
  EXPECT_EQ(code_of(not_brand), 403);
  EXPECT_EQ(not_brand["msg"], "仅品牌管理员可以操作");
}

// Every body goes to /api/store/form, whose message names the field and the expected type. The
// 5000-character name exceeds the 4096-byte cap and is refused with 413 before any field check.
TEST_F(DispatcherTest, MalformedInputGetsClearMessages) {
  const auto owner = seed_brand("一号店", "13900000001");
  const struct {
    std::string body;
    int code;
    const char* message;
  } cases[] = {
      {"{not json", 400, "请求内容不是有效的 JSON（第 3 个字节附近有误）"},
      {"[1]", 400, "请求内容应为 JSON 对象"},
      {R"({"name": 5})", 400, "参数 name 应为文本"},
      {R"({"name": "店", "industry_id": "eleven"})", 400, "参数 industry_id 应为整数"},
      {R"({"name": "店", "images": "a.png"})", 400, "参数 images 应为数组"},
      {"{\"name\": \"" + std::string(5000, 'x') + "\"}", 413, "请求内容过大（上限 4 KB）"},
  };
  for (const auto& c : cases) {
    const auto answer = call(Method::kPost, "/api/store/form", c.body, owner.token);
    EXPECT_EQ(code_of(answer), c.code) << c.body.substr(0, 40);
    EXPECT_EQ(answer["msg"], c.message) << c.body.substr(0, 40);
  }
}

// A thrown exception and a failing SQL statement both become 500 with the generic message, so the
// thrown text stays out of the reply.
TEST_F(DispatcherTest, UnexpectedFailuresStayInTheLog) {
  for (const auto* path : {"/api/test/boom", "/api/test/sql"}) {
    const auto answer = post(path);
    EXPECT_EQ(code_of(answer), 500) << path;
    EXPECT_EQ(answer["msg"], "服务器内部错误，请稍后再试") << path;
  }
  const auto owner = seed_brand("一号店", "13900000001");
  EXPECT_EQ(code_of(post("/api/test/brand", {}, owner.token)), 500);
}

}  // namespace
}  // namespace korva::server::testing
