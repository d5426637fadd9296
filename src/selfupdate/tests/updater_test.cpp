/*
 * These tests run Updater end to end against a local TestHttpServer. The update-base variable
 * points the manifest address at that server, publish serves a manifest and a build, and the
 * installed file starts with known old bytes. The cases check which manifest address is chosen and
 * what check returns for newer, equal, missing or broken manifests. They also check that
 * download_and_install replaces the build and logs Started, Progress and Finished events under a
 * token, that refused signatures or a missing build leave the old bytes, and that plain http is
 * refused without the variable. The last test exercises EventLog on its own.
 */
#include "selfupdate/updater.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <nlohmann/json.hpp>

#include "selfupdate/events.hpp"
#include "test_http_server.hpp"
#include "test_key.hpp"

namespace korva::selfupdate {
namespace {

using hotupdate::testing::CannedResponse;
using hotupdate::testing::TestHttpServer;
using testing::read_file;
using testing::TempDir;
using testing::TestKey;
using testing::write_file;

const std::string kOldShell = "old shell build";
// Started must report this length as contentLength, and the Progress chunk sizes must add up to
// it.
const std::string kNewShell = "new shell build " + std::string(100000, 'n');

class UpdaterTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { key_ = std::make_unique<TestKey>(); }
  static void TearDownTestSuite() { key_.reset(); }

  void SetUp() override {
    installed_ = dir_.path() / "korva-store-admin";
    write_file(installed_, kOldShell);
    // With the base set, manifest_url is derived from the server rather than from the default
    // endpoint. Tests that need the fallback unset it.
    env_.set("KORVA_DESKTOP_UPDATE_BASE", server_.url("/desktop/"));
  }

  // Each call builds a new Updater, so event logs and the busy flag carry over only when a test
  // keeps one instance.
  Updater updater() {
    return Updater(env_, UpdaterSettings{.current_version = "1.0.6",
                                         .platform = "linux-x86_64",
                                         .default_endpoint = "https://unused.invalid/x.json",
                                         .public_key = key_->public_key_base64(),
                                         .installed = installed_});
  }

  void publish(const std::string& version, const std::string& build, const std::string& signature) {
    const nlohmann::json manifest = {
        {"version", version},
        {"notes", "说明"},
        {"pub_date", "2026-12-17T00:00:00Z"},
        {"platforms",
         {{"linux-x86_64",
           {{"url", server_.url("/desktop/updater/build.bin")}, {"signature", signature}}}}}};
    // The manifest lists only linux-x86_64, which matches the platform set in updater(), and its
    // build URL points at the same server.
    server_.set("/desktop/updater/latest.json", CannedResponse{.body = manifest.dump()});
    server_.set("/desktop/updater/build.bin", CannedResponse{.body = build});
  }

  static std::unique_ptr<TestKey> key_;
  TempDir dir_;
  std::filesystem::path installed_;
  TestHttpServer server_;
  app::MapEnvironment env_;
};
std::unique_ptr<TestKey> UpdaterTest::key_;

TEST_F(UpdaterTest, ManifestAddressFollowsTheUpdateBase) {
  // With the base set, the address is the base path joined with /updater/latest.json. Once the
  // variable is removed, default_endpoint is used.
  EXPECT_EQ(updater().manifest_url(), server_.url("/desktop/updater/latest.json"));
  env_.unset("KORVA_DESKTOP_UPDATE_BASE");
  EXPECT_EQ(updater().manifest_url(), "https://unused.invalid/x.json");
}

TEST_F(UpdaterTest, CheckOffersANewerBuild) {
  publish("1.0.7", kNewShell, key_->sign(kNewShell));
  const auto checked = updater().check();
  ASSERT_TRUE(checked) << checked.error();
  // The outer result says whether the check succeeded, and the inner optional says whether
  // anything is offered.
  ASSERT_TRUE(*checked);
  EXPECT_EQ((*checked)->version, "1.0.7");
  EXPECT_EQ((*checked)->current_version, "1.0.6");
  EXPECT_EQ((*checked)->body, "说明");
}

TEST_F(UpdaterTest, CheckAnswersNothingWhenUpToDateOrNoManifest) {
  publish("1.0.6", kNewShell, key_->sign(kNewShell));
  auto checked = updater().check();
  ASSERT_TRUE(checked) << checked.error();
  EXPECT_FALSE(*checked);
  // A 404 for the manifest means no update is offered, not an error, unlike the 500 case below.
  server_.set("/desktop/updater/latest.json", CannedResponse{.status = 404, .reason = "Not Found"});
  checked = updater().check();
  ASSERT_TRUE(checked) << checked.error();
  EXPECT_FALSE(*checked);
}

TEST_F(UpdaterTest, CheckFailures) {
  server_.set("/desktop/updater/latest.json",
              CannedResponse{.status = 500, .reason = "Oops", .body = "x"});
  auto checked = updater().check();
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error(), "更新服务器返回 HTTP 500");
  server_.set("/desktop/updater/latest.json", CannedResponse{.body = "{"});
  checked = updater().check();
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error(), "更新清单不是有效的 JSON");
}

TEST_F(UpdaterTest, DownloadAndInstallReportsEventsAndReplacesTheBuild) {
  publish("1.0.7", kNewShell, key_->sign(kNewShell));
  Updater u = updater();
  const auto done = u.download_and_install("t1");
  ASSERT_TRUE(done) << done.error();
  EXPECT_EQ(read_file(installed_), kNewShell);

  // since returns JSON with running and events. running is false because download_and_install has
  // already ended the run.
  const auto log = u.events().since("t1", 0);
  EXPECT_FALSE(log["running"].get<bool>());
  const auto& events = log["events"];
  ASSERT_GE(events.size(), 3U);
  EXPECT_EQ(events.front()["event"], "Started");
  EXPECT_EQ(events.front()["data"]["contentLength"], kNewShell.size());
  EXPECT_EQ(events.back()["event"], "Finished");
  std::size_t total = 0;
  // Every event between the first and the last must be Progress. Started has seq 1, so the event
  // at index i has seq i + 1.
  for (std::size_t i = 1; i + 1 < events.size(); ++i) {
    EXPECT_EQ(events[i]["event"], "Progress");
    EXPECT_EQ(events[i]["seq"], i + 1);
    total += events[i]["data"]["chunkLength"].get<std::size_t>();
  }
  EXPECT_EQ(total, kNewShell.size());
  // Another token sees nothing; `after` skips what was seen.
  EXPECT_TRUE(u.events().since("other", 0)["events"].empty());
  // since returns only events whose seq is above after. With 4 events (seq 1 to 4), after 3 leaves
  // only Finished.
  EXPECT_EQ(u.events().since("t1", events.size() - 1)["events"].size(), 1U);
}

TEST_F(UpdaterTest, RefusedBuildsLeaveTheInstalledOne) {
  std::string tampered = kNewShell;
  tampered[500] = '!';
  const struct {
    const char* name;
    std::string build;
    std::string signature;
    std::string prefix;
  } cases[] = {
      {"tampered", tampered, key_->sign(kNewShell), "客户端更新签名校验失败：文件签名无效"},
      {"unsigned", kNewShell, "", "更新清单的 signature 为空"},
      {"garbage signature", kNewShell, "not a signature", "客户端更新签名校验失败：签名格式无效"},
      {"other key", kNewShell, TestKey().sign(kNewShell),
       "客户端更新签名校验失败：签名密钥与内置公钥不符"},
  };
  // Each case republishes on the same paths and uses a fresh Updater. The manifest parser rejects
  // the empty signature, and the other cases fail at signature parsing or checking, each with its
  // full message.
  for (const auto& c : cases) {
    publish("1.0.7", c.build, c.signature);
    const auto done = updater().download_and_install("t");
    ASSERT_FALSE(done) << c.name;
    EXPECT_EQ(done.error(), c.prefix) << c.name;
    EXPECT_EQ(read_file(installed_), kOldShell) << c.name;
  }
}

TEST_F(UpdaterTest, MissingBuildIsADownloadFailure) {
  publish("1.0.7", kNewShell, key_->sign(kNewShell));
  server_.set("/desktop/updater/build.bin", CannedResponse{.status = 404, .reason = "Not Found"});
  const auto done = updater().download_and_install("t");
  ASSERT_FALSE(done);
  // The server's status code is carried into the download failure text.
  EXPECT_EQ(done.error(), "下载客户端更新失败：服务器返回 HTTP 404");
  EXPECT_EQ(read_file(installed_), kOldShell);
}

TEST_F(UpdaterTest, NothingNewerFailsWithUpToDate) {
  publish("1.0.6", kNewShell, key_->sign(kNewShell));
  const auto done = updater().download_and_install("t");
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error(), "当前已是最新版本");
}

TEST_F(UpdaterTest, PlainHttpNeedsTheUpdateBaseVariable) {
  // Without the base variable, plain http is not allowed, so this http default endpoint fails the
  // scheme check with a message that mentions https.
  env_.unset("KORVA_DESKTOP_UPDATE_BASE");
  Updater u(env_, UpdaterSettings{.current_version = "1.0.6",
                                  .platform = "linux-x86_64",
                                  .default_endpoint = server_.url("/desktop/updater/latest.json"),
                                  .public_key = key_->public_key_base64(),
                                  .installed = installed_});
  publish("1.0.7", kNewShell, key_->sign(kNewShell));
  const auto checked = u.check();
  ASSERT_FALSE(checked);
  EXPECT_NE(checked.error().find("https"), std::string::npos);
}

TEST(EventLog, KeepsOnlyTheCurrentRun) {
  EventLog log;
  log.begin("a");
  log.add("a", "Started", nlohmann::ordered_json::object());
  log.add("b", "Progress", nlohmann::ordered_json::object());  // not the current run
  // running stays true between begin and end for that token.
  EXPECT_TRUE(log.since("a", 0)["running"].get<bool>());
  EXPECT_EQ(log.since("a", 0)["events"].size(), 1U);
  log.end("a");
  EXPECT_FALSE(log.since("a", 0)["running"].get<bool>());
  log.begin("b");
  // Beginning run b drops run a's events.
  EXPECT_TRUE(log.since("a", 0)["events"].empty());
  // An after value beyond the last seq gives an empty list rather than an error.
  EXPECT_EQ(log.since("b", 5)["events"].size(), 0U);
}

}  // namespace
}  // namespace korva::selfupdate
