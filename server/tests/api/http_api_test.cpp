// The HTTP side: CORS, unknown paths and methods, the built interface and update files.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <fstream>

#include "harness.hpp"

namespace korva::apitest {
namespace {

// Fixture giving each test its own web root: site/ holds index.html and assets/app.js, and
// updates/frontend holds latest.json, which the server is pointed at through server_args.
class HttpApi : public ApiTest {
 protected:
  void SetUp() override {
    // The directory name joins the process id and the running test's name, so concurrent test
    // processes and successive tests never write into the same tree.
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

// A preflight from an accepted origin gets 204, that origin echoed back and fixed method and
// header lists; an unlisted origin gets 403 with no allow-origin header. Real POSTs echo accepted
// origins too, while a POST from an unlisted origin is still answered but without the header, so a
// browser keeps the answer from that page's script.
TEST_F(HttpApi, PreflightAndCorsHeaders) {
  const auto preflight =
      http().send("OPTIONS", "/api/store/auth/login", {},
                  {"Origin: app://localhost", "Access-Control-Request-Method: POST",
                   "Access-Control-Request-Headers: authorization, content-type"});
  EXPECT_EQ(preflight.status, 204);
  EXPECT_EQ(preflight.headers.at("access-control-allow-origin"), "app://localhost");
  EXPECT_EQ(preflight.headers.at("access-control-allow-methods"), "GET, POST, OPTIONS");
  EXPECT_EQ(preflight.headers.at("access-control-allow-headers"),
            "Authorization, Content-Type, Idempotency-Key");

  const auto extra =
      http().send("OPTIONS", "/api/store/auth/info", {}, {"Origin: http://localhost:5173"});
  EXPECT_EQ(extra.status, 204);

  const auto stranger =
      http().send("OPTIONS", "/api/store/auth/login", {}, {"Origin: https://evil.example"});
  EXPECT_EQ(stranger.status, 403);
  // count() rather than at(), since at() throws when the header is absent.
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

// API errors come back as HTTP 200 with the status in the envelope's code: 404 naming the unknown
// path, 405 for GET on a POST route. A percent escape with non-hex digits such as %ZZ is reported
// as a bad query encoding instead of being decoded.
TEST_F(HttpApi, UnknownApiPathsAnswerInTheEnvelope) {
  const auto missing = post("/api/store/no-such-thing");
  EXPECT_EQ(missing["code"], 404);
  EXPECT_EQ(missing["msg"], "接口不存在：/api/store/no-such-thing");
  EXPECT_EQ(get("/api/store/auth/login")["code"], 405);
  const auto bad_query = http().get("/api/verify/code?mobile=%ZZ");
  EXPECT_EQ(bad_query.status, 200);
  EXPECT_EQ(bad_query.json()["msg"], "查询参数的编码有误");
}

// Any path that is not a file falls back to index.html so client routes like /member/detail load
// the interface, but a missing file under /assets is a real 404. Encoded dot segments are taken as
// a route name and get index.html, never a file outside the root. Assets carry a one-year
// immutable cache header.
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
  // Static paths answer reading methods only; PUT gets 405.
  EXPECT_EQ(http().send("PUT", "/index.html").status, 405);
}

// The interface may run only its own scripts and may not be framed by other pages.
TEST_F(HttpApi, InterfaceCarriesItsSecurityHeaders) {
  // The page, a fallback route and a script asset must each carry every listed policy directive
  // plus the frame and sniffing headers.
  for (const auto* path : {"/", "/member/detail", "/assets/app.js"}) {
    const auto answer = http().get(path);
    ASSERT_EQ(answer.status, 200) << path;
    const auto& policy = answer.headers.at("content-security-policy");
    for (const auto* directive : {"default-src 'self'", "script-src 'self'", "object-src 'none'",
                                  "frame-ancestors 'none'", "base-uri 'self'"}) {
      EXPECT_NE(policy.find(directive), std::string::npos) << path << ": " << policy;
    }
    EXPECT_EQ(policy.find("'unsafe-eval'"), std::string::npos) << policy;
    EXPECT_EQ(answer.headers.at("x-frame-options"), "DENY") << path;
    EXPECT_EQ(answer.headers.at("x-content-type-options"), "nosniff") << path;
  }
  // API answers are data, not documents.
  EXPECT_EQ(http().get("/api/common/industry").headers.count("content-security-policy"), 0u);
}

// A client that resets its connection in the middle of a large file: the server keeps serving.
TEST_F(HttpApi, SurvivesClientsDroppingLargeDownloads) {
  {
    // The inner scope closes the stream, so the whole file is written before any request reads it.
    std::ofstream big(web_ / "site" / "assets" / "big.js", std::ios::binary);
    const std::string line(1023, 'x');
    // Each line is 1023 characters plus a newline, 1 KiB; 16 × 1024 lines make 16 MiB, far more
    // than socket buffers hold, so the server is still writing when the client drops.
    for (int i = 0; i < 16 * 1024; ++i) big << line << '\n';  // 16 MiB
  }
  const auto& base = server_.base();
  const int port = std::stoi(base.substr(base.rfind(':') + 1));
  for (int round = 0; round < 5; ++round) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    const std::string request = "GET /assets/big.js HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    ASSERT_EQ(::send(fd, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
    std::array<char, 4096> head{};
    // One successful recv shows the server has begun sending the file.
    ASSERT_GT(::recv(fd, head.data(), head.size(), 0), 0);  // the answer has started
    // Linger on with a zero timeout makes close() discard unsent data and send a TCP reset instead
    // of an orderly shutdown.
    const linger reset{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    ::close(fd);  // RST while the server still has megabytes to send
    // After each of the five resets a fresh request must still succeed; the server log is printed
    // if it does not.
    EXPECT_EQ(http().get("/").status, 200) << server_.log();
  }
  EXPECT_EQ(http().get("/assets/app.js").status, 200) << server_.log();
}

// The update root is served under /desktop/. Only frontend/latest.json exists, so the updater path
// is 404, and a ".." segment cannot climb from the update root into the site tree.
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
