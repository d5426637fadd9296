/*
 * Tests fetching the update manifest and downloading a package against a local test HTTP server.
 * The fixture points the update base at the server's /desktop/ path in an in-memory environment.
 * offer places a manifest body at kManifestPath, and manifest_for builds a manifest whose url
 * points back at the server. Cases cover the manifest address, the https rule, redirects, each
 * failure's exact text, hashing of the final body, the size cap and the time limit.
 */
#include "hotupdate/fetch.hpp"

#include <gtest/gtest.h>

#include "app/config.hpp"
#include "hotupdate/http_client.hpp"
#include "hotupdate/sha256.hpp"
#include "hotupdate/update_base.hpp"
#include "test_http_server.hpp"

namespace korva::hotupdate {
namespace {

using testing::CannedResponse;
using testing::kManifestPath;
using testing::TestHttpServer;

class FetchTest : public ::testing::Test {
 protected:
  // The variable being set is what lets these plain http URLs pass check_scheme, as SchemeRule
  // shows.
  FetchTest() { env_.set(app::kEnvUpdateBase, server_.url("/desktop/")); }

  void offer(const std::string& manifest_json) {
    server_.set(kManifestPath, CannedResponse{.body = manifest_json});
  }
  FrontendManifest manifest_for(const std::string& path, const std::string& sha) const {
    FrontendManifest manifest;
    manifest.version = "1.0.1";
    manifest.url = server_.url(path);
    manifest.sha256 = sha;
    return manifest;
  }

  TestHttpServer server_;
  app::MapEnvironment env_;
};

TEST(UpdateAddress, ManifestUrlFromTheBase) {
  app::MapEnvironment env;
  // Extra trailing slashes on the base collapse to one before frontend/latest.json is appended.
  env.set(app::kEnvUpdateBase, "http://h:1/desktop///");
  EXPECT_EQ(manifest_url(env), "http://h:1/desktop/frontend/latest.json");
  // An empty base or one of only slashes falls back to the built-in default. http_allowed stays
  // true because the variable is still set.
  for (const char* fallback : {"", "///"}) {
    env.set(app::kEnvUpdateBase, fallback);
    EXPECT_EQ(manifest_url(env), app::app_config().default_update_base + "/frontend/latest.json");
    EXPECT_TRUE(http_allowed(env));  // set, even though the built-in base is used
  }
  env.unset(app::kEnvUpdateBase);
  EXPECT_FALSE(http_allowed(env));
  // A value that is not valid UTF-8 counts as unset, so http is refused again.
  env.set(app::kEnvUpdateBase, "\xff");  // not UTF-8: counts as absent
  EXPECT_FALSE(http_allowed(env));
}

TEST(UpdateAddress, SchemeRule) {
  app::MapEnvironment unset;
  app::MapEnvironment set;
  set.set(app::kEnvUpdateBase, "");
  EXPECT_TRUE(check_scheme("https://h/x", unset).ok());
  EXPECT_TRUE(check_scheme("http://h/x", set).ok());
  for (const char* url : {"http://h/x", "HTTPS://h/x", "ftp://h/x", "file:///etc/passwd", ""}) {
    const auto result = check_scheme(url, unset);
    ASSERT_FALSE(result.ok()) << url;
    EXPECT_EQ(result.error(), std::string("更新地址必须使用 https：") + url);
  }
  EXPECT_FALSE(check_scheme("Http://h/x", set).ok());
}

TEST_F(FetchTest, ReturnsTheManifestAndSendsTheUserAgent) {
  offer(R"({"version":"1.0.1","url":"https://h/p.zip","notes":"n"})");
  const auto fetched = fetch_manifest(env_);
  ASSERT_TRUE(fetched.ok()) << fetched.error();
  // The result is a Result holding an optional manifest: ok with a value means a package is on
  // offer.
  ASSERT_TRUE(*fetched);
  EXPECT_EQ((*fetched)->version, "1.0.1");
  const auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].path, kManifestPath);
  EXPECT_EQ(requests[0].headers.at("user-agent"), "KorvaStoreAdmin/1.0.6");
}

TEST_F(FetchTest, NotFoundMeansNoPackage) {
  // No response is set for the manifest path here, yet the outcome is ok with an empty optional
  // rather than an error.
  const auto fetched = fetch_manifest(env_);
  ASSERT_TRUE(fetched.ok()) << fetched.error();
  EXPECT_FALSE(*fetched);
}

TEST_F(FetchTest, FollowsRedirects) {
  // The redirect page's own body is not parsed; the manifest comes from the Location target, given
  // as a path on the same server.
  server_.set(kManifestPath, CannedResponse{.status = 302,
                                            .reason = "Found",
                                            .body = "moved",
                                            .headers = {{"Location", "/elsewhere.json"}}});
  server_.set("/elsewhere.json", CannedResponse{.body = R"({"version":"2","url":"u"})"});
  const auto fetched = fetch_manifest(env_);
  ASSERT_TRUE(fetched.ok()) << fetched.error();
  ASSERT_TRUE(*fetched);
  EXPECT_EQ((*fetched)->version, "2");
}

struct FailingManifest {
  const char* name;
  CannedResponse response;
  const char* message;  // exact, or a prefix when it ends with "："
};

TEST_F(FetchTest, FailuresCarryTheirMessages) {
  // Status 599 with reason "Whatever" shows that the reported text comes from status_text, not
  // from the reason the server sent. The oversized bodies are 1048577 bytes, one over the
  // 1048576-byte limit. With Content-Length the announcement alone fails; without it, the received
  // bytes do.
  const std::vector<FailingManifest> cases = {
      {"server_error",
       {.status = 500, .reason = "Internal Server Error"},
       "更新清单返回异常状态：500 Internal Server Error"},
      {"unknown_status",
       {.status = 599, .reason = "Whatever"},
       "更新清单返回异常状态：599 <unknown status code>"},
      {"forbidden", {.status = 403, .reason = "Forbidden"}, "更新清单返回异常状态：403 Forbidden"},
      {"not_json", {.body = "<html>"}, "解析更新清单失败："},
      {"wrong_type", {.body = R"({"version":1,"url":"u"})"}, "解析更新清单失败："},
      {"truncated", {.body = R"({"version":"1",)", .truncate_body = true}, "解析更新清单失败："},
      {"oversized",
       {.body = std::string((std::size_t{1} << 20) + 1, ' ')},
       "解析更新清单失败：the response announces 1048577 bytes, more than the limit of 1048576 "
       "bytes"},
      {"oversized_without_length",
       {.body = std::string((std::size_t{1} << 20) + 1, ' '), .omit_content_length = true},
       "解析更新清单失败：the response body exceeds the limit of 1048576 bytes"},
  };
  for (const auto& c : cases) {
    server_.set(kManifestPath, c.response);
    const auto fetched = fetch_manifest(env_);
    ASSERT_FALSE(fetched.ok()) << c.name;
    const std::string expected = c.message;
    // A message ending in the full-width colon is only a prefix, because the decoder's own text
    // follows it, so the error must also be longer than the prefix.
    if (expected.ends_with("：")) {
      EXPECT_TRUE(fetched.error().starts_with(expected)) << c.name << ": " << fetched.error();
      EXPECT_GT(fetched.error().size(), expected.size()) << c.name;
    } else {
      EXPECT_EQ(fetched.error(), expected) << c.name;
    }
  }
}

TEST_F(FetchTest, UnreachableServer) {
  const testing::RefusingPort closed;
  env_.set(app::kEnvUpdateBase, closed.url("/desktop"));
  const auto fetched = fetch_manifest(env_);
  ASSERT_FALSE(fetched.ok());
  EXPECT_TRUE(fetched.error().starts_with("请求更新清单失败：")) << fetched.error();
}

TEST_F(FetchTest, OtherSchemesAreRefusedBeforeAnyRequest) {
  env_.set(app::kEnvUpdateBase, "ftp://127.0.0.1/desktop");
  const auto fetched = fetch_manifest(env_);
  ASSERT_FALSE(fetched.ok());
  // The scheme is checked on the full manifest URL built from the base, before anything is sent,
  // so the server records no request.
  EXPECT_EQ(fetched.error(),
            "更新地址必须使用 https：ftp://127.0.0.1/desktop/frontend/latest.json");
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(FetchTest, DownloadsAndVerifiesThePackage) {
  const std::string package(300000, 'z');
  server_.set("/p.zip", CannedResponse{.body = package});
  std::string upper = sha256_hex(package);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The lowercase hash, its uppercase form and an empty expected hash all succeed; the empty one
  // succeeds because the package is then not checked.
  for (const std::string& sha : {sha256_hex(package), upper, std::string()}) {
    const auto bytes = download_package(manifest_for("/p.zip", sha), env_);
    ASSERT_TRUE(bytes.ok()) << bytes.error();
    EXPECT_EQ(*bytes, package);
  }
}

TEST_F(FetchTest, HashesOnlyTheFinalBodyAfterRedirects) {
  const std::string package = "package bytes";
  server_.set("/old.zip", CannedResponse{.status = 301,
                                         .reason = "Moved Permanently",
                                         .body = "redirect page",
                                         .headers = {{"Location", "/p.zip"}}});
  server_.set("/p.zip", CannedResponse{.body = package});
  // The expected hash is that of /p.zip's body alone; had the 301 page's body been hashed too, the
  // check would fail.
  const auto bytes = download_package(manifest_for("/old.zip", sha256_hex(package)), env_);
  ASSERT_TRUE(bytes.ok()) << bytes.error();
  EXPECT_EQ(*bytes, package);
}

TEST_F(FetchTest, DownloadFailuresCarryTheirMessages) {
  server_.set("/p.zip", CannedResponse{.body = "package"});
  server_.set("/cut.zip", CannedResponse{.body = "part", .truncate_body = true});
  const std::string good = sha256_hex("package");
  const std::string mismatch = "资源包校验失败（sha256 不匹配），已放弃本次更新";

  EXPECT_EQ(download_package(manifest_for("/p.zip", sha256_hex("other")), env_).error(), mismatch);
  // Whitespace after an otherwise correct hash is a mismatch, because the expected text is not
  // trimmed.
  EXPECT_EQ(download_package(manifest_for("/p.zip", good + " "), env_).error(), mismatch);
  EXPECT_EQ(download_package(manifest_for("/p.zip", good + "\n"), env_).error(), mismatch);
  EXPECT_EQ(download_package(manifest_for("/missing.zip", good), env_).error(),
            "下载资源包返回异常状态：404 Not Found");
  // A cut-off body fails while reading, with its own prefix, even when there is no hash to
  // compare.
  const auto cut = download_package(manifest_for("/cut.zip", ""), env_);
  EXPECT_TRUE(cut.error().starts_with("读取资源包失败：")) << cut.error();

  app::MapEnvironment unset;
  auto manifest = manifest_for("/p.zip", good);
  EXPECT_EQ(download_package(manifest, unset).error(), "更新地址必须使用 https：" + manifest.url);

  const testing::RefusingPort closed;
  manifest.url = closed.url("/p.zip");
  const auto refused = download_package(manifest, env_);
  EXPECT_TRUE(refused.error().starts_with("下载资源包失败：")) << refused.error();
}

struct CappedDownload {
  const char* name;
  CannedResponse response;
  const char* message;  // exact; empty when the package arrives whole
};

TEST_F(FetchTest, DownloadCapRefusesAnnouncedOrReceivedExcess) {
  // The cap is 65536 bytes: exactly that many pass and one more fails, whether the size is
  // announced in Content-Length or only counted as it arrives.
  constexpr std::size_t kCap = std::size_t{64} * 1024;
  const PackageLimits limits{.max_download_bytes = kCap};
  const std::string at_cap(kCap, 'a');
  const std::string over(kCap + 1, 'o');
  // large is 4194304 bytes, 64 times the cap. It is used both without a length and as the body of
  // an error page and a redirect page.
  const std::string large(std::size_t{4} << 20, 'L');
  const std::vector<CappedDownload> cases = {
      {"at_cap_with_length", {.body = at_cap}, ""},
      {"at_cap_without_length", {.body = at_cap, .omit_content_length = true}, ""},
      {"over_with_length",
       {.body = over},
       "读取资源包失败：the response announces 65537 bytes, more than the limit of 65536 bytes"},
      // Refused from the announcement alone: the few bytes sent are never read.
      {"announced_far_over",
       {.body = "tiny", .content_length = std::uint64_t{1} << 40},
       "读取资源包失败：the response announces 1099511627776 bytes, more than the limit of "
       "65536 bytes"},
      {"over_without_length",
       {.body = over, .omit_content_length = true},
       "读取资源包失败：the response body exceeds the limit of 65536 bytes"},
      {"large_without_length",
       {.body = large, .omit_content_length = true},
       "读取资源包失败：the response body exceeds the limit of 65536 bytes"},
      // The cap is for the package: error pages and redirect pages are not counted.
      {"large_error_page",
       {.status = 503, .reason = "Service Unavailable", .body = large},
       "下载资源包返回异常状态：503 Service Unavailable"},
      {"large_redirect_page",
       {.status = 302, .reason = "Found", .body = large, .headers = {{"Location", "/ok.zip"}}},
       ""},
  };
  server_.set("/ok.zip", CannedResponse{.body = at_cap});
  for (const auto& c : cases) {
    // Each case gets its own path named after it, so no case overwrites another's response;
    // /ok.zip is kept apart as the redirect target.
    const std::string path = std::string("/") + c.name + ".zip";
    server_.set(path, c.response);
    const auto result = download_package(manifest_for(path, ""), env_, limits);
    // An empty message means success, and every such case must produce exactly at_cap, including
    // the redirect that ends at /ok.zip.
    if (std::string(c.message).empty()) {
      ASSERT_TRUE(result.ok()) << c.name << ": " << result.error();
      EXPECT_EQ(*result, at_cap) << c.name;
    } else {
      ASSERT_FALSE(result.ok()) << c.name;
      EXPECT_EQ(result.error(), c.message) << c.name;
    }
  }
}

TEST_F(FetchTest, DefaultCapAdmitsAnOrdinaryPackage) {
  const std::string package(std::size_t{3} << 20, 'p');
  server_.set("/p.zip", CannedResponse{.body = package, .omit_content_length = true});
  const auto bytes = download_package(manifest_for("/p.zip", sha256_hex(package)), env_);
  ASSERT_TRUE(bytes.ok()) << bytes.error();
  EXPECT_EQ(bytes->size(), package.size());
}

// A server that stops sending ends the download at the time limit (shortened here); the
// outcome is the ordinary failure of the step that was waiting.
TEST_F(FetchTest, DownloadStalledInTheBodyEndsAtTheTimeLimit) {
  // The body stops part-way, so the read step waits out the one-second limit and its prefix leads
  // the message.
  server_.set("/slow.zip", CannedResponse{.body = std::string(10000, 's'), .stall_after = 100});
  const auto result =
      download_package(manifest_for("/slow.zip", ""), env_, PackageLimits{.download_seconds = 1});
  ASSERT_FALSE(result.ok());
  EXPECT_TRUE(result.error().starts_with("读取资源包失败：Timeout was reached")) << result.error();
}

TEST_F(FetchTest, DownloadStalledBeforeTheHeadersEndsAtTheTimeLimit) {
  // hold keeps the response from starting, so the wait happens before any body and the failure
  // carries the download prefix instead of the reading one.
  server_.set("/held.zip", CannedResponse{.body = "package", .hold = true});
  const auto result =
      download_package(manifest_for("/held.zip", ""), env_, PackageLimits{.download_seconds = 1});
  ASSERT_FALSE(result.ok());
  EXPECT_TRUE(result.error().starts_with("下载资源包失败：Timeout was reached")) << result.error();
}

}  // namespace
}  // namespace korva::hotupdate
