/*
 * Drives run_startup with a fake shell and an in-memory asset table. The tests check which
 * frontend source is chosen, which main window is requested and when automatic update runs, plus
 * window URL validation and command registration. StartupTest points XDG_DATA_HOME at a temporary
 * folder so the hot-update root lands inside it, and sets kEnvAutoUpdate to "0" so automatic
 * update is off unless a test changes it. run_startup fills ctx_.frontend, and later checks read
 * it back from there.
 */
#include "app/startup.hpp"

#include <gtest/gtest.h>

#include "app/register_commands.hpp"
#include "queue_main_thread.hpp"
#include "test_support.hpp"

namespace korva::app {
namespace {

// A shell without a toolkit: records the windows it is asked to open.
class FakeShell final : public platform::Shell {
 public:
  platform::MainThread& main_thread() override { return main_; }
  void register_scheme(const std::string&, platform::SchemeHandler) override {}
  void register_commands(platform::CommandDispatcher) override {}
  int run(std::function<Status(Shell&)>) override { return 0; }
  // Every request is recorded before the failure check, so a failed open still shows up in opened;
  // success hands back a null window pointer, which run_startup accepts in these tests.
  Result<platform::Window*> open_window(const platform::WindowOptions& options) override {
    opened.push_back(options);
    if (fail_open) return fail("无法创建窗口");
    return static_cast<platform::Window*>(nullptr);
  }
  void quit() override {}

  std::vector<platform::WindowOptions> opened;
  bool fail_open = false;

 private:
  testing::QueueMainThread main_;
};

class StartupTest : public ::testing::Test {
 protected:
  StartupTest()
      : env_({{"XDG_DATA_HOME", dir_.path().string()}, {kEnvAutoUpdate, "0"}}),
        ctx_{.config = app_config(),
             .main_thread = shell_.main_thread(),
             .runtime = runtime_,
             .log = log_,
             .env = env_,
             .frontend = nullptr,
             .hot_root_mutex = std::make_shared<std::mutex>(),
             .auto_update = {}} {
    // The built-in table serves an index page and a version.json whose version string the frontend
    // then reports as builtin_version.
    table_.add("/index.html", "<html>built-in</html>");
    table_.add("/version.json", R"({"version":"202612081617"})");
  }

  // This is the hot-update root expected under the temporary XDG_DATA_HOME; run_startup must
  // derive the same path on its own.
  std::filesystem::path hot_root() const {
    return dir_.path() / "cn.korvanet.storeadmin" / "frontend";
  }

  testing::TempDir dir_;
  frontend::MemoryAssetTable table_;
  FakeShell shell_;
  platform::AsyncRuntime runtime_{1};
  RecordingLog log_;
  MapEnvironment env_;
  ShellContext ctx_;
};

TEST_F(StartupTest, ChoosesTheSourceThenOpensTheMainWindow) {
  ASSERT_TRUE(run_startup(shell_, ctx_, table_));
  ASSERT_TRUE(ctx_.frontend);
  EXPECT_EQ(ctx_.frontend->builtin_version(), "202612081617");
  EXPECT_EQ(ctx_.frontend->hot_root(), hot_root());
  EXPECT_FALSE(std::filesystem::exists(hot_root()));  // start-up creates nothing
  // With nothing installed, the only log line is the one announcing the built-in resources and
  // their version.
  EXPECT_EQ(log_.lines(), std::vector<std::string>{"[frontend] 使用内置资源 version=202612081617"});
  ASSERT_EQ(shell_.opened.size(), 1U);
  const auto& w = shell_.opened[0];
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.url, "app://localhost/");
  EXPECT_EQ(w.title, "柯沃掌柜");
  EXPECT_EQ(std::make_pair(w.width, w.height), std::make_pair(1440, 900));
  EXPECT_EQ(std::make_pair(w.min_width, w.min_height), std::make_pair(1180, 720));
  EXPECT_TRUE(w.centered);
}

TEST_F(StartupTest, InstalledNewerPackageBecomesActive) {
  // An installed package is a folder named by its version holding index.html, plus current.json
  // naming that version; its stamp sorts after the built-in one, so it becomes active.
  testing::write_file(hot_root() / "202612091617" / "index.html", "<html>hot</html>");
  testing::write_file(hot_root() / "current.json", R"({"version":"202612091617"})");
  ASSERT_TRUE(run_startup(shell_, ctx_, table_));
  ASSERT_TRUE(ctx_.frontend->active());
  EXPECT_EQ(ctx_.frontend->current_version(), "202612091617");
  // The scheme answers from it at once.
  const auto handler = make_app_scheme_handler(ctx_);
  // The handler reads through ctx_.frontend as set by run_startup, so "/" is served from the
  // installed package, not the built-in table.
  EXPECT_EQ(handler("/").body_text(), "<html>hot</html>");
}

TEST_F(StartupTest, WindowFailureEndsTheStep) {
  shell_.fail_open = true;
  const auto status = run_startup(shell_, ctx_, table_);
  ASSERT_FALSE(status);
  // The window error text comes back unchanged as run_startup's error.
  EXPECT_EQ(status.error(), "无法创建窗口");
}

TEST_F(StartupTest, AutomaticUpdateStartsUnlessTheVariableIsExactlyZero) {
  // Only the exact text "0" disables update: no trimming, no reading of "false" or "off", and an
  // unset or empty variable means enabled.
  const std::vector<std::pair<std::optional<std::string>, bool>> cases = {
      {"0", false},         {"00", true},  {"false", true}, {"", true},
      {std::nullopt, true}, {"off", true}, {" 0", true}};
  for (const auto& [value, starts] : cases) {
    MapEnvironment env;
    if (value) env.set(kEnvAutoUpdate, *value);
    EXPECT_EQ(auto_update_enabled(env), starts) << value.value_or("<unset>");
  }

  // The fixture's "0" is replaced by "false", which enables update, so the hook must run; it may
  // run later on the runtime, so the test waits on a future with a timeout rather than reading a
  // flag at once.
  std::promise<void> ran;
  ctx_.auto_update = [&ran] { ran.set_value(); };
  env_.set(kEnvAutoUpdate, "false");
  ASSERT_TRUE(run_startup(shell_, ctx_, table_));
  EXPECT_EQ(ran.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

TEST_F(StartupTest, AutomaticUpdateSkippedWithZero) {
  bool ran = false;
  ctx_.auto_update = [&ran] { ran = true; };
  ASSERT_TRUE(run_startup(shell_, ctx_, table_));
  // shutdown waits for queued runtime work, so a hook that had been scheduled would have run
  // before ran is checked.
  ASSERT_TRUE(runtime_.shutdown(std::chrono::seconds(2)));
  EXPECT_FALSE(ran);
}

TEST_F(StartupTest, WithoutDataDirectoryTheRootIsUnderTemp) {
  // This environment has neither XDG_DATA_HOME nor HOME, so the root falls back to TMPDIR plus
  // "frontend", with no identifier folder in between.
  MapEnvironment env({{"TMPDIR", dir_.path().string()}});
  ShellContext ctx{.config = app_config(),
                   .main_thread = shell_.main_thread(),
                   .runtime = runtime_,
                   .log = log_,
                   .env = env,
                   .frontend = nullptr,
                   .hot_root_mutex = std::make_shared<std::mutex>(),
                   .auto_update = {}};
  ASSERT_TRUE(run_startup(shell_, ctx, table_));
  EXPECT_EQ(ctx.frontend->hot_root(), dir_.path() / "frontend");
}

// A valid URL needs a scheme that starts with a letter, then "://", then a non-empty host with no
// spaces; a path is optional.
TEST(WindowUrl, Validation) {
  for (const char* ok : {"app://localhost/", "app://localhost", "https://a.b:8/x"}) {
    EXPECT_TRUE(is_valid_window_url(ok)) << ok;
  }
  for (const char* bad :
       {"", "app:/localhost/", "://localhost/", "app:///", "1app://x/", "app://local host/"}) {
    EXPECT_FALSE(is_valid_window_url(bad)) << bad;
  }
}

TEST(RegisterCommands, TheShellsOwnCommandsAreAlwaysThere) {
  platform::AsyncRuntime runtime(1);
  testing::QueueMainThread main;
  RecordingLog log;
  MapEnvironment env;
  ShellContext ctx{.config = app_config(),
                   .main_thread = main,
                   .runtime = runtime,
                   .log = log,
                   .env = env,
                   .frontend = nullptr,
                   .hot_root_mutex = std::make_shared<std::mutex>(),
                   .auto_update = {}};
  CommandTable table(runtime);
  // The shell's own commands are registered even though ctx.frontend is still null here.
  register_all_commands(table, ctx);
  EXPECT_TRUE(table.contains("desktop_info"));
  EXPECT_TRUE(table.contains("rollback_frontend"));
}

}  // namespace
}  // namespace korva::app
