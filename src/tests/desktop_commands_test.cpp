/*
 * Drives the desktop_info and rollback_frontend commands through a CommandTable filled by
 * register_desktop_commands. The ShellContext is built from test doubles: a queue-driven main
 * thread, a one-worker runtime, a recording log and an in-memory environment. A temp directory
 * serves as the hot-update root. install() fakes an installed package by writing its index.html
 * and current.json marker and making it the active source in FrontendState.
 */
#include "app/commands/desktop_commands.hpp"

#include <gtest/gtest.h>

#include "frontend/asset_table.hpp"
#include "queue_main_thread.hpp"
#include "recording_reply.hpp"
#include "test_support.hpp"

namespace korva::app {
namespace {

using nlohmann::json;

class DesktopCommandsTest : public ::testing::Test {
 protected:
  DesktopCommandsTest()
      : state_(std::make_shared<frontend::FrontendState>("202612081617", dir_.path(), table_,
                                                         std::nullopt)),
        ctx_{.config = app_config(),
             .main_thread = main_,
             .runtime = runtime_,
             .log = log_,
             .env = env_,
             .frontend = state_,
             .hot_root_mutex = std::make_shared<std::mutex>(),
             .auto_update = {}} {
    // Registration runs in the constructor body, when every member, including table_commands_, has
    // been constructed.
    register_desktop_commands(table_commands_, ctx_);
  }

  void install(const std::string& version) {
    testing::write_file(dir_.path() / version / "index.html", "<html>");
    testing::write_file(dir_.path() / "current.json", R"({"version":")" + version + "\"}");
    state_->set_active(frontend::HotSource{version, dir_.path() / version});
  }

  std::shared_ptr<testing::RecordingSink> call(const std::string& name, const json& args = {}) {
    auto [reply, sink] = testing::recording_reply(name);
    table_commands_.dispatch(name, args, reply);
    return sink;
  }

  // Declaration order is initialisation order: state_ needs dir_ and table_, ctx_ needs the
  // members before it, and table_commands_ needs runtime_.
  testing::TempDir dir_;
  frontend::MemoryAssetTable table_;
  std::shared_ptr<frontend::FrontendState> state_;
  testing::QueueMainThread main_;
  platform::AsyncRuntime runtime_{1};
  RecordingLog log_;
  MapEnvironment env_;
  ShellContext ctx_;
  CommandTable table_commands_{runtime_};
};

TEST_F(DesktopCommandsTest, DesktopInfoHasTheSevenMembersInOrder) {
  const auto sink = call("desktop_info");
  ASSERT_TRUE(sink->result());
  // Before any install, active_version is null and current_version falls back to the built-in
  // version. update_base is the default because env_ is empty. The comparison is textual, so key
  // order matters too.
  const std::string expected = R"({"app_version":"1.0.6","builtin_version":"202612081617",)"
                               R"("active_version":null,"current_version":"202612081617",)"
                               R"("update_base":")" +
                               app_config().default_update_base + R"(","hot_root":")" +
                               dir_.path().string() + R"(","platform":")" + platform_name() + "\"}";
  EXPECT_EQ(*sink->result(), expected);
}

TEST_F(DesktopCommandsTest, DesktopInfoFollowsTheActiveSourceAndEnvironment) {
  install("202612091617");
  env_.set(kEnvUpdateBase, "http://127.0.0.1:8080/desktop///");
  // Calling desktop_info directly shows that the trailing slashes in the environment value are
  // stripped.
  const auto info = desktop_info(app_config(), *state_, env_);
  EXPECT_EQ(info["active_version"], "202612091617");
  EXPECT_EQ(info["current_version"], "202612091617");
  EXPECT_EQ(info["builtin_version"], "202612081617");
  EXPECT_EQ(info["update_base"], "http://127.0.0.1:8080/desktop");
}

TEST_F(DesktopCommandsTest, DesktopInfoIgnoresArguments) {
  const auto sink = call("desktop_info", json::parse(R"({"anything":[1,2,3]})"));
  EXPECT_TRUE(sink->result());
}

TEST_F(DesktopCommandsTest, RollbackDeletesTheMarkerOnlyAndReturnsToBuiltin) {
  install("202612091617");
  const auto sink = call("rollback_frontend");
  EXPECT_EQ(sink->result(), "null");
  // Only the marker goes; the package directory and its files stay on disk, and one log line is
  // written.
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "current.json"));
  EXPECT_TRUE(std::filesystem::exists(dir_.path() / "202612091617" / "index.html"));
  EXPECT_FALSE(state_->active());
  EXPECT_EQ(log_.lines(), std::vector<std::string>{"[frontend] 已回退到内置资源"});
  EXPECT_EQ(desktop_info(app_config(), *state_, env_)["active_version"], nullptr);
}

TEST_F(DesktopCommandsTest, RollbackWithoutMarkerSucceedsEveryTime) {
  // Rolling back without a marker succeeds each time and logs each time, hence two lines.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(call("rollback_frontend")->result(), "null");
  EXPECT_EQ(log_.lines().size(), 2U);
  // No hot-update root at all.
  frontend::FrontendState elsewhere("0", dir_.path() / "no" / "such" / "root", table_,
                                    std::nullopt);
  EXPECT_TRUE(rollback_frontend(elsewhere, log_));
}

TEST_F(DesktopCommandsTest, RollbackRemovesADanglingMarkerLink) {
  // exists() follows the link and would report false for a dangling one, so the check uses
  // symlink_status to see whether the link itself remains.
  std::filesystem::create_symlink(dir_.path() / "nowhere.json", dir_.path() / "current.json");
  EXPECT_EQ(call("rollback_frontend")->result(), "null");
  EXPECT_FALSE(std::filesystem::symlink_status(dir_.path() / "current.json").type() ==
               std::filesystem::file_type::symlink);
}

TEST_F(DesktopCommandsTest, RollbackThatCannotDeleteChangesNothing) {
  install("202612091617");
  std::filesystem::remove(dir_.path() / "current.json");
  // A non-empty directory at the marker path makes the delete fail. The error must start with the
  // fixed prefix and carry some detail after it, while the active source and the log stay
  // unchanged.
  std::filesystem::create_directories(dir_.path() / "current.json" / "inside");
  const auto sink = call("rollback_frontend");
  ASSERT_TRUE(sink->error());
  EXPECT_EQ(sink->error()->rfind("删除版本标记失败：", 0), 0U) << *sink->error();
  EXPECT_GT(sink->error()->size(), std::string("删除版本标记失败：").size());
  EXPECT_TRUE(state_->active());
  EXPECT_TRUE(log_.lines().empty());
}

TEST_F(DesktopCommandsTest, RollbackWaitsForARunningInstall) {
  install("202612091617");
  // Holding hot_root_mutex stands in for a running install. dispatch returns without an answer, so
  // the rollback waits off the test thread. Once the lock is released, it removes even the newer
  // package's marker.
  std::unique_lock install_lock(*ctx_.hot_root_mutex);
  const auto sink = call("rollback_frontend");
  EXPECT_FALSE(sink->wait(std::chrono::milliseconds(50)));  // not before the install ends
  EXPECT_TRUE(state_->active());
  // The install finishes with a newer package; the rollback still has the last word.
  install("202612101617");
  install_lock.unlock();
  ASSERT_TRUE(sink->wait());
  EXPECT_EQ(sink->result(), "null");
  EXPECT_FALSE(state_->active());
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "current.json"));
}

}  // namespace
}  // namespace korva::app
