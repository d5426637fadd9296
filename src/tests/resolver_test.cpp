/*
 * Tests Resolver, which turns a request path into a Response from the source currently active in a
 * shared FrontendState. Paths are first normalised: empty and "." components are dropped, ".." is
 * refused, and an empty result means index.html. With a hot source active, its regular files
 * answer first and the built-in table second. The table lookup decodes percent escapes and reads
 * backslashes as slashes. Paths that find no file and have no extension get the index. The index
 * and version.json are sent no-store and other files cached long. Each 404 names the active
 * source.
 */
#include "frontend/resolver.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <thread>
#include <vector>

#include "app/env.hpp"
#include "app/log.hpp"
#include "test_support.hpp"

namespace korva::frontend {
namespace {

constexpr std::string_view kLongCache = "public, max-age=31536000, immutable";
// The explicit length keeps all 12 bytes, starting with the PNG signature, so the built-in type
// comes from sniffing.
const std::string kPngBytes("\x89PNG\r\n\x1A\n....", 12);

class ResolverTest : public ::testing::Test {
 protected:
  ResolverTest() {
    table_.add("/index.html", "<html>built-in</html>");
    table_.add("/version.json", R"({"version":"202612081617"})");
    table_.add("/manifest.webmanifest", "{}");
    table_.add("/assets/app.js", "built-in app");
    table_.add("/assets/shared.js", "built-in shared");
    table_.add("/assets/pipe.js", "built-in pipe");
    table_.add("/assets/a b.js", "spaced");
    table_.add("/assets/logo.png", kPngBytes);

    hot_dir_ = dir_.path() / "2.0.0";
    testing::write_file(hot_dir_ / "index.html", "<html>hot</html>");
    testing::write_file(hot_dir_ / "assets/app.js", "hot app");
    // The file is named with a literal "%20", so only an undecoded hot lookup can find it.
    testing::write_file(hot_dir_ / "assets/a%20b.js", "hot literal");
    testing::write_file(hot_dir_ / "assets/style.CSS", "hot css");
    // A directory and a FIFO named like scripts check that only regular hot files answer.
    std::filesystem::create_directories(hot_dir_ / "assets/folder.js");
    ::mkfifo((hot_dir_ / "assets/pipe.js").c_str(), 0600);

    // The state starts with the built-in version and no active hot source; use_hot switches it.
    state_ = std::make_shared<FrontendState>("202612081617", dir_.path(), table_, std::nullopt);
  }

  // A fresh Resolver per request reads the shared state each time, so set_active affects the next
  // call.
  Response get(std::string_view path) const { return Resolver(state_, log_, env_).resolve(path); }
  void use_hot() { state_->set_active(HotSource{"2.0.0", hot_dir_}); }

  testing::TempDir dir_;
  std::filesystem::path hot_dir_;
  MemoryAssetTable table_;
  std::shared_ptr<FrontendState> state_;
  mutable app::RecordingLog log_;
  app::MapEnvironment env_;
};

void expect_ok(const Response& r, std::string_view body, std::string_view type,
               std::string_view cache) {
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body_text(), body);
  // Successful answers carry exactly these three headers, in this order.
  ASSERT_EQ(r.headers.size(), 3U);
  EXPECT_EQ(r.headers[0], (std::pair<std::string, std::string>{"Content-Type", std::string(type)}));
  EXPECT_EQ(r.headers[1],
            (std::pair<std::string, std::string>{"Cache-Control", std::string(cache)}));
  EXPECT_EQ(r.headers[2],
            (std::pair<std::string, std::string>{"Access-Control-Allow-Origin", "*"}));
}

void expect_plain(const Response& r, int status, std::string_view body) {
  EXPECT_EQ(r.status, status);
  EXPECT_EQ(r.body_text(), body);
  ASSERT_EQ(r.headers.size(), 1U);
  EXPECT_EQ(r.header("Content-Type"), "text/plain; charset=utf-8");
}

TEST(NormaliseRequestPath, FollowsTheComponentRules) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"", "index.html"},
      {"/", "index.html"},
      {"///", "index.html"},
      {"//index.html", "index.html"},
      {"/./index.html", "index.html"},
      {"/assets//app.js", "assets/app.js"},
      {"/assets/./app.js/", "assets/app.js"},
      {"/trade", "trade"},
      {"/assets/%2e%2e/index.html", "assets/%2e%2e/index.html"},  // escapes are not decoded
      {"/assets/...", "assets/..."},
      {"/.", std::nullopt},
      {"/./.", std::nullopt},
      {"/..", std::nullopt},
      {"/assets/../index.html", std::nullopt},
      {"/a/b/..", std::nullopt},
  };
  for (const auto& [path, key] : cases) EXPECT_EQ(normalise_request_path(path), key) << path;
}

TEST_F(ResolverTest, RootAndEmptyPathAnswerTheIndexAndLogIt) {
  for (const char* path : {"/", "", "//index.html", "/./index.html", "/index.html"}) {
    log_.clear();
    expect_ok(get(path), "<html>built-in</html>", "text/html", "no-store");
    EXPECT_EQ(log_.lines(), std::vector<std::string>{"[frontend] 提供 index.html（来源：内置）"})
        << path;
  }
}

TEST_F(ResolverTest, UnsafePathsAreRefused) {
  for (const char* path : {"/assets/../index.html", "/..", "/.", "/a/../../etc/passwd"}) {
    expect_plain(get(path), 400, "非法路径");
  }
  // Refused paths write no log line.
  EXPECT_TRUE(log_.lines().empty());
}

TEST_F(ResolverTest, ClientRoutesAnswerTheIndexWithNoStore) {
  expect_ok(get("/trade"), "<html>built-in</html>", "text/html", "no-store");
  expect_ok(get("/member/detail"), "<html>built-in</html>", "text/html", "no-store");
  use_hot();
  expect_ok(get("/trade"), "<html>hot</html>", "text/html", "no-store");
}

TEST_F(ResolverTest, MissingScriptsAnswer404NamingTheActiveSource) {
  expect_plain(get("/assets/app.missing.js"), 404, "内置资源中找不到 assets/app.missing.js");
  // The 404 text uses the normalised key, with the doubled slash and "." already removed.
  expect_plain(get("//assets/./x.css"), 404, "内置资源中找不到 assets/x.css");
  use_hot();
  expect_plain(get("/assets/app.missing.js"), 404, "热更资源中找不到 assets/app.missing.js");
}

TEST_F(ResolverTest, CacheRulesFollowTheServedKey) {
  expect_ok(get("/version.json"), R"({"version":"202612081617"})", "application/json", "no-store");
  // The built-in table has no row for webmanifest: its rule gives text/html.
  expect_ok(get("/manifest.webmanifest"), "{}", "text/html", kLongCache);
  expect_ok(get("/assets/app.js"), "built-in app", "text/javascript", kLongCache);
  expect_ok(get("/assets/logo.png"), kPngBytes, "image/png", kLongCache);
}

TEST_F(ResolverTest, PercentEscapesAreDecodedOnlyForTheBuiltinTable) {
  expect_ok(get("/assets/a%20b.js"), "spaced", "text/javascript", kLongCache);
  use_hot();
  // With the hot source active, the hot file named with a literal "%20" answers first, so the
  // escape is not decoded there.
  expect_ok(get("/assets/a%20b.js"), "hot literal", "text/javascript", kLongCache);
}

TEST_F(ResolverTest, BackslashesReadAsSlashesInTheBuiltinTable) {
  expect_ok(get("/assets\\app.js"), "built-in app", "text/javascript", kLongCache);
  // Backslashes are read before decoding: an escaped one stays a backslash.
  expect_plain(get("/assets%5Capp.js"), 404, "内置资源中找不到 assets%5Capp.js");
}

TEST_F(ResolverTest, HotSourceAnswersFirstAndFallsBackToBuiltin) {
  use_hot();
  log_.clear();
  expect_ok(get("/"), "<html>hot</html>", "text/html", "no-store");
  EXPECT_EQ(log_.lines(), std::vector<std::string>{"[frontend] 提供 index.html（来源：热更）"});
  expect_ok(get("/assets/app.js"), "hot app", "text/javascript", kLongCache);
  // The hot package lacks it: the built-in file answers.
  expect_ok(get("/assets/shared.js"), "built-in shared", "text/javascript", kLongCache);
  // A directory is not a file: fall through to the built-in table, then 404.
  expect_plain(get("/assets/folder.js"), 404, "热更资源中找不到 assets/folder.js");
  // A FIFO is not a file either, and must not hold the request.
  expect_ok(get("/assets/pipe.js"), "built-in pipe", "text/javascript", kLongCache);
  // Hot files are typed by extension, ignoring case.
  expect_ok(get("/assets/style.CSS"), "hot css", "text/css", kLongCache);
}

TEST_F(ResolverTest, HotIndexMissingFallsBackToBuiltinIndexButLabelsHot) {
  use_hot();
  std::filesystem::remove(hot_dir_ / "index.html");
  log_.clear();
  expect_ok(get("/index.html"), "<html>built-in</html>", "text/html", "no-store");
  // The label follows the active source, not where the bytes came from.
  EXPECT_EQ(log_.lines(), std::vector<std::string>{"[frontend] 提供 index.html（来源：热更）"});
  expect_ok(get("/trade"), "<html>built-in</html>", "text/html", "no-store");
}

TEST_F(ResolverTest, SwitchingSourceTakesEffectWithTheNextRequest) {
  use_hot();
  expect_ok(get("/assets/app.js"), "hot app", "text/javascript", kLongCache);
  state_->set_active(std::nullopt);
  expect_ok(get("/assets/app.js"), "built-in app", "text/javascript", kLongCache);
}

TEST_F(ResolverTest, RequestLoggingFollowsTheEnvironmentAtEveryRequest) {
  get("/assets/app.js");
  EXPECT_TRUE(log_.lines().empty());
  env_.set(app::kEnvLogRequests, "");  // present, even empty, turns it on
  get("/assets/app.js");
  get("/assets/../x");  // refused before logging
  get("/");             // the index has its own line
  EXPECT_EQ(log_.lines(), (std::vector<std::string>{"[frontend] 请求 assets/app.js",
                                                    "[frontend] 提供 index.html（来源：内置）"}));
  env_.set(app::kEnvLogRequests, "\xFF");  // not UTF-8: absent
  log_.clear();
  get("/assets/app.js");
  EXPECT_TRUE(log_.lines().empty());
}

TEST_F(ResolverTest, StrangeBytesGetAClearAnswer) {
  expect_plain(get("/assets/\xFF\xFE.js"), 404, "内置资源中找不到 assets/\xFF\xFE.js");
  // The expected length of 31 bytes is three bytes for each of the eight Chinese characters, one
  // space, and the six bytes of "a\0b.js".
  expect_plain(get(std::string("/a\0b.js", 7)), 404, std::string("内置资源中找不到 a\0b.js", 31));
  use_hot();
  // The NUL keeps the path from matching index.html. The hot 404 is 24 bytes of Chinese
  // characters, a space and a 15-byte key, 40 in all.
  expect_plain(get(std::string("/index.html\0.png", 16)), 404,
               std::string("热更资源中找不到 index.html\0.png", 40));
}

TEST_F(ResolverTest, WithoutBuiltinIndexRoutesAnswer404) {
  MemoryAssetTable empty;
  auto state = std::make_shared<FrontendState>("0", dir_.path(), empty, std::nullopt);
  // Without a built-in index, neither a route nor the root can be answered.
  expect_plain(Resolver(state, log_, env_).resolve("/trade"), 404, "内置资源中找不到 trade");
  expect_plain(Resolver(state, log_, env_).resolve("/"), 404, "内置资源中找不到 index.html");
}

TEST_F(ResolverTest, ConcurrentRequestsWhileTheSourceChanges) {
  std::atomic<bool> stop{false};
  // The flipper toggles the source as fast as it can while four readers each make 300 requests.
  // Every answer must be a 200 with one of the two bodies, never an error or a mix.
  std::thread flipper([&] {
    for (int i = 0; !stop; ++i) {
      if (i % 2 == 0) {
        use_hot();
      } else {
        state_->set_active(std::nullopt);
      }
    }
  });
  std::vector<std::thread> readers;
  readers.reserve(4);
  std::atomic<int> bad{0};
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&] {
      for (int i = 0; i < 300; ++i) {
        const auto r = get("/assets/app.js");
        if (r.status != 200 || (r.body_text() != "hot app" && r.body_text() != "built-in app")) {
          ++bad;
        }
      }
    });
  }
  for (auto& t : readers) t.join();
  // Stopping only after the readers finish keeps the source changing for their whole run.
  stop = true;
  flipper.join();
  EXPECT_EQ(bad.load(), 0);
}

}  // namespace
}  // namespace korva::frontend
