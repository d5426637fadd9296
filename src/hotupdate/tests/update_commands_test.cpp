// The update commands through the shell's command table, with the shell's own
// rollback_frontend and desktop_info beside them.
#include <gtest/gtest.h>

#include "app/commands/desktop_commands.hpp"
#include "command_doubles.hpp"
#include "frontend/asset_table.hpp"
#include "hotupdate/commands.hpp"
#include "hotupdate/sha256.hpp"
#include "temp_dir.hpp"
#include "test_http_server.hpp"
#include "zip_builder.hpp"

namespace korva::hotupdate {
namespace {

using testing::CannedResponse;
using testing::kManifestPath;
using Lines = std::vector<std::string>;

// Wires a real command table to a shell context whose frontend state has a built-in version, a hot
// root under the temporary directory and an empty asset table. Members are built in declaration
// order, so dir_, server_, assets_, main_, runtime_, log_ and env_ exist before state_, ctx_ and
// table_ use them, and table_, whose handlers keep a reference to ctx_, is destroyed first.
class UpdateCommandsTest : public ::testing::Test {
 protected:
  UpdateCommandsTest()
      : state_(std::make_shared<frontend::FrontendState>("202612081617", dir_.path() / "frontend",
                                                         assets_, std::nullopt)),
        ctx_{.config = app::app_config(),
             .main_thread = main_,
             .runtime = runtime_,
             .log = log_,
             .env = env_,
             .frontend = state_,
             .hot_root_mutex = std::make_shared<std::mutex>(),
             .auto_update = {}} {
    // Points the update base at the local server; having the variable set is also what lets
    // http_allowed accept the server's plain http addresses.
    env_.set(app::kEnvUpdateBase, server_.url("/desktop/"));
    app::register_desktop_commands(table_, ctx_);
    // Registration also fills ctx_.auto_update, which starts empty above.
    app::register_update_commands(table_, ctx_);
  }

  // Serves a one-file package at /desktop/frontend/<version>.zip and a manifest naming it with its
  // real sha256, so the install passes verification; with hold the package answer waits for
  // server_.release().
  void publish(const std::string& version, bool hold = false) {
    const std::string path = "/desktop/frontend/" + version + ".zip";
    const std::string zip =
        testing::ZipBuilder().file("index.html", "<p>" + version + "</p>").build();
    server_.set(path, CannedResponse{.body = zip, .hold = hold});
    server_.set(kManifestPath,
                CannedResponse{.body = R"({"version":")" + version + R"(","url":")" +
                                       server_.url(path) + R"(","sha256":")" + sha256_hex(zip) +
                                       R"(","published_at":"2026-12-09"})"});
  }

  // Dispatches with empty arguments and returns at once; the sink records the single answer, and
  // wait() blocks until it arrives.
  std::shared_ptr<testing::AnswerSink> call(const std::string& name) {
    auto sink = std::make_shared<testing::AnswerSink>();
    table_.dispatch(name, nlohmann::json::object(), platform::Reply(name, sink));
    return sink;
  }

  testing::TempDir dir_;
  testing::TestHttpServer server_;
  frontend::MemoryAssetTable assets_;
  std::shared_ptr<frontend::FrontendState> state_;
  testing::InlineMainThread main_;
  platform::AsyncRuntime runtime_{2};
  app::RecordingLog log_;
  app::MapEnvironment env_;
  app::ShellContext ctx_;
  app::CommandTable table_{runtime_};
};

// Before any publish the manifest path has no route, so the check resolves to null; afterwards the
// answer lists every manifest member in a fixed order, with absent optional ones as null.
TEST_F(UpdateCommandsTest, CheckAnswersNullOrTheManifestInOrder) {
  auto none = call(kCheckCommand);
  ASSERT_TRUE(none->wait());
  EXPECT_EQ(none->result(), "null");

  publish("202612091200");
  auto offered = call(kCheckCommand);
  ASSERT_TRUE(offered->wait());
  ASSERT_TRUE(offered->result()) << offered->error().value_or("");
  EXPECT_EQ(
      *offered->result(),
      R"({"version":"202612091200","url":")" + server_.url("/desktop/frontend/202612091200.zip") +
          R"(","sha256":")" +
          sha256_hex(testing::ZipBuilder().file("index.html", "<p>202612091200</p>").build()) +
          R"(","min_app_version":null,"notes":null,"published_at":"2026-12-09"})");
}

TEST_F(UpdateCommandsTest, ApplyResolvesToTheVersionAndDesktopInfoFollowsAtOnce) {
  publish("202612091200");
  auto applied = call(kApplyCommand);
  ASSERT_TRUE(applied->wait());
  EXPECT_EQ(applied->result(), "\"202612091200\"") << applied->error().value_or("");
  // desktop_info reads the same shared state that apply just switched, so it reports the new
  // version without a restart.
  const auto info = nlohmann::json::parse(*call("desktop_info")->result());
  EXPECT_EQ(info["active_version"], "202612091200");
  EXPECT_EQ(info["current_version"], "202612091200");

  auto again = call(kApplyCommand);
  ASSERT_TRUE(again->wait());
  EXPECT_EQ(again->error(), "当前版本已是最新（202612091200）");
}

TEST_F(UpdateCommandsTest, RollbackAskedDuringAnInstallAnswersAfterIt) {
  publish("202612091200", /*hold=*/true);
  auto applied = call(kApplyCommand);
  // Waiting for the package request proves the install has taken the hot-root lock and is stuck in
  // the held download before the rollback is dispatched.
  ASSERT_TRUE(server_.wait_for_request("/desktop/frontend/202612091200.zip"));
  // The install holds the hot-root lock: the rollback waits off the main thread.
  auto rolled_back = call("rollback_frontend");
  EXPECT_FALSE(rolled_back->answered());
  server_.release();
  ASSERT_TRUE(applied->wait());
  ASSERT_TRUE(rolled_back->wait());
  EXPECT_EQ(applied->result(), "\"202612091200\"");
  EXPECT_EQ(rolled_back->result(), "null");
  // The rollback ran last, so the built-in assets are served and the marker file is gone even
  // though the install succeeded.
  EXPECT_FALSE(state_->active());
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "frontend" / "current.json"));
  EXPECT_EQ(log_.lines(), (Lines{"[frontend] 已切换到热更资源 version=202612091200",
                                 "[frontend] 已回退到内置资源"}));
}

TEST_F(UpdateCommandsTest, AutoUpdateIsHandedToTheStartUpStep) {
  ASSERT_TRUE(ctx_.auto_update);
  publish("202612091200");
  ctx_.auto_update();
  EXPECT_EQ(log_.lines(), (Lines{"[frontend] 已切换到热更资源 version=202612091200",
                                 "[frontend] 已预下载界面资源 202612091200，下次启动生效"}));
}

}  // namespace
}  // namespace korva::hotupdate
