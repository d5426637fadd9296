/*
 * Exercises check_update, apply_update, auto_update and the shell's rollback_frontend directly
 * against a local HTTP server, with thread_per_job_runner in place of the async runtime. Each test
 * shares one frontend state over a temporary hot root and one mutex between installs and
 * rollbacks. The install observer, together with StepLatch, pauses an install midway to pin down
 * the ordering of concurrent operations. Assertions cover results, the served source, the files
 * under the root and the exact log lines.
 */
#include "hotupdate/update_service.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "app/commands/desktop_commands.hpp"
#include "frontend/asset_table.hpp"
#include "hotupdate/sha256.hpp"
#include "temp_dir.hpp"
#include "test_http_server.hpp"
#include "zip_builder.hpp"

namespace korva::hotupdate {
namespace {

using testing::CannedResponse;
using testing::kManifestPath;
using testing::read_file;
using testing::TestHttpServer;
using testing::ZipBuilder;
using Lines = std::vector<std::string>;

// One service over a private hot-update root, the update server on 127.0.0.1.
class UpdateServiceTest : public ::testing::Test {
 protected:
  UpdateServiceTest() { env_.set(app::kEnvUpdateBase, server_.url("/desktop")); }

  // Builds fresh dependencies over the fixture's shared state, environment, log and mutex for each
  // call; app version 1.0.6 is what min_app_version is compared against.
  UpdateDeps deps(InstallObserver observer = nullptr) {
    return UpdateDeps{
        .state = state_,
        .env = env_,
        .log = log_,
        .app_version = "1.0.6",
        .hot_root_mutex = mutex_,
        .run_blocking = thread_per_job_runner(),
        .install_observer = std::move(observer),
    };
  }
  Result<std::optional<FrontendManifest>> check() { return check_update(deps()); }
  Result<std::string> apply() { return apply_update(deps()); }
  // Takes the same mutex that apply_update holds for its whole run, so a rollback never
  // interleaves with an install.
  Status rollback() {
    const std::lock_guard lock(mutex_);
    return app::rollback_frontend(state_, log_);
  }

  // Publishes a package and its manifest; `sha` "auto" is the package's real digest.
  void publish(const std::string& version, const std::string& zip, const std::string& sha = "auto",
               const std::string& extra = "") {
    // extra is pasted just before the closing brace, so it must begin with a comma; any sha other
    // than "auto" is published as given, which forces a digest mismatch.
    const std::string path = "/desktop/frontend/" + version + ".zip";
    server_.set(path, CannedResponse{.body = zip});
    server_.set(kManifestPath, CannedResponse{.body = R"({"version":")" + version + R"(","url":")" +
                                                      server_.url(path) + R"(","sha256":")" +
                                                      (sha == "auto" ? sha256_hex(zip) : sha) +
                                                      "\"" + extra + "}"});
  }
  // A deflated index.html whose text carries the marker, so the served file shows which package
  // was installed.
  static std::string package(const std::string& marker) {
    return ZipBuilder().file("index.html", "<p>" + marker + "</p>", true).build();
  }
  std::filesystem::path root() const { return dir_.path() / "frontend"; }

  testing::TempDir dir_;
  TestHttpServer server_;
  app::MapEnvironment env_;
  app::RecordingLog log_;
  frontend::MemoryAssetTable assets_;
  // The built-in version that every offer is compared with; the hot root is a folder under the
  // temp dir that does not exist until an install creates it.
  frontend::FrontendState state_{"202612081617", dir_.path() / "frontend", assets_, std::nullopt};
  std::mutex mutex_;
};

// Walks the check through its outcomes: with no manifest route the result is empty, and a newer
// version is offered. The same version, or one needing an app newer than 1.0.6, is not offered,
// and a 500 becomes an error.
TEST_F(UpdateServiceTest, CheckOffersOnlyApplicablePackages) {
  auto none = check();
  ASSERT_TRUE(none.ok()) << none.error();
  EXPECT_FALSE(*none);  // 404: nothing offered

  publish("202612091200", package("new"));
  auto offered = check();
  ASSERT_TRUE(offered.ok()) << offered.error();
  ASSERT_TRUE(*offered);
  EXPECT_EQ((*offered)->version, "202612091200");

  publish("202612081617", package("same"));
  EXPECT_FALSE(*check());

  publish("202612091200", package("new"), "auto", R"(,"min_app_version":"1.0.7")");
  EXPECT_FALSE(*check());

  server_.set(kManifestPath, CannedResponse{.status = 500, .reason = "Internal Server Error"});
  EXPECT_EQ(check().error(), "更新清单返回异常状态：500 Internal Server Error");
  EXPECT_TRUE(log_.lines().empty());  // the check writes no log lines
  EXPECT_FALSE(std::filesystem::exists(root()));
}

// The manifest's version text is used verbatim as the result, as the active version and as the
// folder name under the root.
TEST_F(UpdateServiceTest, ApplyInstallsAndSwitchesAtOnce) {
  publish("v202612091200", package("hot"));
  const auto applied = apply();
  ASSERT_TRUE(applied.ok()) << applied.error();
  EXPECT_EQ(*applied, "v202612091200");  // the manifest's text, "v" included
  const auto active = state_.active();
  ASSERT_TRUE(active);
  EXPECT_EQ(active->version, "v202612091200");
  EXPECT_EQ(active->dir, root() / "v202612091200");
  EXPECT_EQ(state_.current_version(), "v202612091200");
  EXPECT_EQ(read_file(active->dir / "index.html"), "<p>hot</p>");
  EXPECT_EQ(log_.lines(), Lines{"[frontend] 已切换到热更资源 version=v202612091200"});

  // The same offer again is not newer than what is now served.
  EXPECT_EQ(apply().error(), "当前版本已是最新（v202612091200）");
}

// Each case reroutes the server and must fail before anything changes: no active source, no
// marker, no version or .tmp folder, and across all cases no log line, since failures return
// before the install path's only log write.
TEST_F(UpdateServiceTest, ApplyFailuresLeaveTheServedInterfaceAlone) {
  const auto good = package("good");
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string message;
  };
  // app_too_old reports the not-newer message with the current version, because should_update
  // declines both cases alike.
  const std::vector<Case> cases = {
      {"no_manifest", [&] { server_.set(kManifestPath, CannedResponse{.status = 404}); },
       "服务端没有可用的资源包"},
      {"not_newer", [&] { publish("202612081617", good); }, "当前版本已是最新（202612081617）"},
      {"app_too_old",
       [&] { publish("202612091200", good, "auto", R"(,"min_app_version":"2.0.0")"); },
       "当前版本已是最新（202612081617）"},
      {"sha_mismatch", [&] { publish("202612091200", good, sha256_hex("other")); },
       "资源包校验失败（sha256 不匹配），已放弃本次更新"},
      {"package_404",
       [&] {
         publish("202612091200", good);
         // Replaces only the package route published just above, so the manifest still offers it
         // and the download itself fails.
         server_.set("/desktop/frontend/202612091200.zip", CannedResponse{.status = 404});
       },
       "下载资源包返回异常状态：404 Not Found"},
      {"no_index",
       [&] { publish("202612091200", ZipBuilder().file("dist/index.html", "x").build()); },
       "资源包内缺少 index.html，已放弃本次更新"},
      {"zip_bomb",
       [&] {
         // A deflated entry of 1 MiB whose headers state 1 byte; extraction must stop at the
         // stated size instead of writing the whole file.
         publish("202612091200", ZipBuilder()
                                     .file("index.html", "bomb")
                                     .entry({.name = "a.bin",
                                             .content = std::string(std::size_t{1} << 20, 'b'),
                                             .deflate = true,
                                             .stated_size = 1})
                                     .build());
       },
       "解压文件失败：entry a.bin inflates beyond its stated size of 1 bytes"},
  };
  for (const auto& c : cases) {
    c.arrange();
    EXPECT_EQ(apply().error(), c.message) << c.name;
    EXPECT_FALSE(state_.active()) << c.name;
    EXPECT_FALSE(std::filesystem::exists(root() / "current.json")) << c.name;
    EXPECT_FALSE(std::filesystem::exists(root() / "202612091200")) << c.name;
    EXPECT_FALSE(std::filesystem::exists(root() / "202612091200.tmp")) << c.name;
  }
  EXPECT_TRUE(log_.lines().empty());
}

// A throwing job surfaces as a prefixed error through await_job instead of escaping the runner.
TEST_F(UpdateServiceTest, WorkerFailureIsReported) {
  const auto runner = thread_per_job_runner();
  const auto outcome = runner([]() -> Status { throw std::runtime_error("boom"); });
  EXPECT_EQ(outcome.error(), "解压任务异常：boom");
}

// Rollback deletes only the marker and clears the active source; a second rollback with no marker
// still succeeds and logs again.
TEST_F(UpdateServiceTest, RollbackRemovesTheMarkerAndClearsTheSource) {
  publish("202612091200", package("hot"));
  ASSERT_TRUE(apply().ok());
  log_.clear();
  ASSERT_TRUE(rollback().ok());
  EXPECT_FALSE(state_.active());
  EXPECT_FALSE(std::filesystem::exists(root() / "current.json"));
  EXPECT_TRUE(std::filesystem::exists(root() / "202612091200/index.html"));  // folders stay
  ASSERT_TRUE(rollback().ok());  // no marker: still fine
  EXPECT_EQ(log_.lines(), (Lines{"[frontend] 已回退到内置资源", "[frontend] 已回退到内置资源"}));
}

// Failing to delete the marker must leave the active source and the log untouched.
TEST_F(UpdateServiceTest, RollbackThatCannotDeleteChangesNothing) {
  const frontend::HotSource hot{"1", root() / "1"};
  state_.set_active(hot);
  std::filesystem::create_directories(root() / "current.json" / "x");  // a folder: unlink fails
  const auto result = rollback();
  ASSERT_FALSE(result.ok());
  EXPECT_TRUE(result.error().starts_with("删除版本标记失败：")) << result.error();
  EXPECT_EQ(state_.active(), hot);
  EXPECT_TRUE(log_.lines().empty());
}

// Three automatic runs: no manifest, then the same version, then a newer one. Each skip logs one
// line, while the successful run logs both the install's switch line and the pre-download line.
TEST_F(UpdateServiceTest, AutoUpdateLogsOneLine) {
  auto_update(deps());
  publish("202612081617", package("same"));
  auto_update(deps());
  publish("202612091200", package("new"));
  auto_update(deps());
  EXPECT_EQ(log_.lines(), (Lines{
                              "[frontend] 自动检查更新跳过：服务端没有可用的资源包",
                              "[frontend] 自动检查更新跳过：当前版本已是最新（202612081617）",
                              "[frontend] 已切换到热更资源 version=202612091200",
                              "[frontend] 已预下载界面资源 202612091200，下次启动生效",
                          }));
}

// Holds an install at a step until released.
class StepLatch {
 public:
  // Blocks only at the chosen step: it marks the arrival, wakes wait_arrival, then waits for
  // release. released_ stays true, so later arrivals pass straight through.
  void arrive_and_wait(InstallStep step, InstallStep at) {
    if (step != at) return;
    std::unique_lock lock(mutex_);
    arrived_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return released_; });
  }
  void wait_arrival() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return arrived_; });
  }
  void release() {
    const std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool arrived_ = false;
  bool released_ = false;
};

// The install pauses after staging while holding the mutex. A rollback started then can only
// acquire the mutex after the install finishes, so the built-in assets win whatever the timing.
TEST_F(UpdateServiceTest, RollbackAskedDuringAnInstallIsTheLastWord) {
  StepLatch latch;
  publish("202612091200", package("hot"));
  auto applying = std::async(std::launch::async, [&] {
    return apply_update(
        deps([&](InstallStep s) { latch.arrive_and_wait(s, InstallStep::staged); }));
  });
  latch.wait_arrival();
  auto rolling_back = std::async(std::launch::async, [&] { return rollback(); });
  // Give the rollback time to reach the lock; the outcome must not depend on it.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  latch.release();
  ASSERT_TRUE(applying.get().ok());
  ASSERT_TRUE(rolling_back.get().ok());
  EXPECT_FALSE(state_.active());
  EXPECT_FALSE(std::filesystem::exists(root() / "current.json"));
  EXPECT_EQ(log_.lines(), (Lines{"[frontend] 已切换到热更资源 version=202612091200",
                                 "[frontend] 已回退到内置资源"}));
}

// The second apply waits for the mutex and then reads the version the first one installed, so it
// refuses as not newer and logs nothing.
TEST_F(UpdateServiceTest, ASecondInstallWaitsForTheFirstAndDecidesAfterIt) {
  StepLatch latch;
  publish("202612091200", package("hot"));
  auto first = std::async(std::launch::async, [&] {
    return apply_update(
        deps([&](InstallStep s) { latch.arrive_and_wait(s, InstallStep::staged); }));
  });
  latch.wait_arrival();
  auto second = std::async(std::launch::async, [&] { return apply(); });
  latch.release();
  ASSERT_TRUE(first.get().ok());
  EXPECT_EQ(second.get().error(), "当前版本已是最新（202612091200）");
  EXPECT_EQ(log_.lines(), Lines{"[frontend] 已切换到热更资源 version=202612091200"});
}

}  // namespace
}  // namespace korva::hotupdate
