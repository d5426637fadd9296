// The HTTP side: CORS, unknown paths and methods, the built interface and update files.
#include <fstream>

#include "harness.hpp"

namespace korva::apitest {
namespace {

class HttpApi : public ApiTest {
 protected:
  void SetUp() override {
    web_ = std::filesystem::temp_directory_path() /
           ("korva-web-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(web_ / "site" / "assets");
    std::filesystem::create_directories(web_ / "updates" / "frontend");
    std::ofstream(web_ / "site" / "index.html") << "<!doctype html><title>korva</title>";
    std::ofstream(web_ / "site" / "assets" / "app.js") << "console.log(1)";
    std::ofstream(web_ / "updates" / "frontend" / "latest.json") << R"({"version":"1.2.3"})";
    ApiTest::SetUp();
  }
  void TearDown() override {
    ApiTest::TearDown();
    std::filesystem::remove_all(web_);
  }
  std::vector<std::string> server_args() const override {
    return {"--web-root",    (web_ / "site").string(), "--update-root", (web_ / "updates").string(),
            "--cors-origin", "http://localhost:5173"};
  }
  std::filesystem::path web_;
};

TEST_F(HttpApi, PreflightAndCorsHeaders) {
  const auto preflight =
      http().send("OPTIONS", "/api/store/auth/login", {},
                  {"Origin: app://localhost", "Access-Control-Request-Method: POST",
                   "Access-Control-Request-Headers: authorization, content-type"});
  EXPECT_EQ(preflight.status, 204);
  EXPECT_EQ(preflight.headers.at("access-control-allow-origin"), "app://localhost");
  EXPECT_EQ(preflight.headers.at("access-control-allow-methods"), "GET, POST, OPTIONS");
  EXPECT_EQ(preflight.headers.at("access-control-allow-headers"), "Authorization, Content-Type");

  const auto extra =
      http().send("OPTIONS", "/api/store/auth/info", {}, {"Origin: http://localhost:5173"});
  EXPECT_EQ(extra.status, 204);

  const auto stranger =
      http().send("OPTIONS", "/api/store/auth/login", {}, {"Origin: https://evil.example"});
  EXPECT_EQ(stranger.status, 403);
  EXPECT_EQ(stranger.headers.count("access-control-allow-origin"), 0u);

  const auto answer =
      http().send("POST", "/api/store/auth/login",
                  nlohmann::json{{"mobile", kAdminMobile}, {"password", kDemoPassword}}.dump(),
                  {"Origin: app://localhost", "Content-Type: application/json"});
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.headers.at("access-control-allow-origin"), "app://localhost");
  EXPECT_EQ(answer.headers.at("content-type"), "application/json; charset=utf-8");
  const auto foreign =
      http().send("POST", "/api/store/auth/logout", "", {"Origin: https://evil.example"});
  EXPECT_EQ(foreign.headers.count("access-control-allow-origin"), 0u);
}

TEST_F(HttpApi, UnknownApiPathsAnswerInTheEnvelope) {
  const auto missing = post("/api/store/no-such-thing");
  EXPECT_EQ(missing["code"], 404);
  EXPECT_EQ(missing["msg"], "接口不存在：/api/store/no-such-thing");
  EXPECT_EQ(get("/api/store/auth/login")["code"], 405);
  const auto bad_query = http().get("/api/verify/code?mobile=%ZZ");
  EXPECT_EQ(bad_query.status, 200);
  EXPECT_EQ(bad_query.json()["msg"], "查询参数的编码有误");
}

TEST_F(HttpApi, ServesTheInterfaceWithFallback) {
  const auto root = http().get("/");
  EXPECT_EQ(root.status, 200);
  EXPECT_EQ(root.headers.at("content-type"), "text/html; charset=utf-8");
  EXPECT_NE(root.body.find("korva"), std::string::npos);
  const auto route = http().get("/member/detail");
  EXPECT_EQ(route.status, 200);
  EXPECT_EQ(route.body, root.body);
  const auto asset = http().get("/assets/app.js");
  EXPECT_EQ(asset.headers.at("content-type"), "text/javascript; charset=utf-8");
  EXPECT_EQ(asset.headers.at("cache-control"), "public, max-age=31536000, immutable");
  EXPECT_EQ(http().get("/assets/missing.js").status, 404);
  EXPECT_EQ(http().get("/%2e%2e/%2e%2e/etc/passwd").status,
            200);  // a route name, answered by index.html
  EXPECT_EQ(http().get("/%2e%2e/%2e%2e/etc/passwd").body, root.body);
  EXPECT_EQ(http().send("PUT", "/index.html").status, 405);
}

TEST_F(HttpApi, ServesUpdateFilesUnderDesktop) {
  const auto manifest = http().get("/desktop/frontend/latest.json");
  EXPECT_EQ(manifest.status, 200);
  EXPECT_EQ(manifest.headers.at("content-type"), "application/json; charset=utf-8");
  EXPECT_EQ(manifest.body, R"({"version":"1.2.3"})");
  EXPECT_EQ(http().get("/desktop/updater/latest.json").status, 404);
  EXPECT_EQ(http().get("/desktop/../site/index.html").status, 404);
}

}  // namespace
}  // namespace korva::apitest
