/*
 * Drives the registered commands through a real CommandTable on a one-thread async runtime and
 * records each reply. The fixture installs a quit callback that only counts calls, so exit and
 * restart requests can be observed without ending the test process. Because ProcessControl is
 * process-wide, state it records can carry over from one test to the next.
 */
#include "selfupdate/commands.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "queue_main_thread.hpp"
#include "recording_reply.hpp"

namespace korva::app {
namespace {

using nlohmann::json;

class SelfUpdateCommandsTest : public ::testing::Test {
 protected:
  // Members are initialized in declaration order, so main_, runtime_, log_ and env_ already exist
  // when ctx_ refers to them.
  SelfUpdateCommandsTest()
      : ctx_{.config = app_config(),
             .main_thread = main_,
             .runtime = runtime_,
             .log = log_,
             .env = env_,
             .frontend = nullptr,
             .hot_root_mutex = std::make_shared<std::mutex>(),
             .auto_update = {}} {
    register_selfupdate_commands(table_, ctx_);
    selfupdate::ProcessControl::instance().set_quit([this] { ++quits_; });
  }
  // The singleton would otherwise keep a callback that points into a destroyed fixture.
  ~SelfUpdateCommandsTest() override { selfupdate::ProcessControl::instance().set_quit({}); }

  // Arguments come as the page's JSON text does (numbers read as unsigned).
  std::shared_ptr<testing::RecordingSink> call(const std::string& name, const json& args) {
    auto [reply, sink] = testing::recording_reply(name);
    table_.dispatch(name, args, reply);
    EXPECT_TRUE(sink->wait()) << name;
    return sink;
  }

  // Polls for up to 200 × 10 ms = 2 s, since the quit may happen on the runtime thread after the
  // reply.
  bool wait_for_quit() {
    for (int i = 0; i < 200 && quits_ == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return quits_ > 0;
  }

  testing::QueueMainThread main_;
  platform::AsyncRuntime runtime_{1};
  NullLog log_;
  MapEnvironment env_;
  ShellContext ctx_;
  CommandTable table_{runtime_};
  std::atomic<int> quits_{0};
};

TEST_F(SelfUpdateCommandsTest, RegistersTheFiveCommands) {
  for (const char* name : {"updater_check", "updater_download_and_install", "updater_events",
                           "process_relaunch", "process_exit"}) {
    EXPECT_TRUE(table_.contains(name)) << name;
  }
  // Registration also captured the executable path from /proc/self/exe.
  EXPECT_FALSE(selfupdate::ProcessControl::instance().executable().empty());
}

TEST_F(SelfUpdateCommandsTest, ArgumentErrors) {
  const struct {
    const char* command;
    json args;
    const char* error;  // the rejection begins with this
  } cases[] = {
      {"updater_download_and_install", nullptr,
       "command `updater_download_and_install` missing required key `token`"},
      {"updater_download_and_install", json{{"token", 5}},
       "invalid args `token` for command `updater_download_and_install`: invalid type"},
      {"updater_events", json{{"token", "t"}},
       "command `updater_events` missing required key `after`"},
      {"process_exit", json::parse(R"({"code": 256})"),
       "invalid args `code` for command `process_exit`: exit code above 255"},
  };
  for (const auto& c : cases) {
    const auto sink = call(c.command, c.args);
    ASSERT_TRUE(sink->error()) << c.command;
    // rfind with position 0 checks that the error text begins with the expected words.
    EXPECT_EQ(sink->error()->rfind(c.error, 0), 0U) << *sink->error();
  }
  // None of the rejected calls, including the out-of-range exit code, may end the loop.
  EXPECT_EQ(quits_, 0);
}

TEST_F(SelfUpdateCommandsTest, EventsOfAnUnknownRunAreEmpty) {
  const auto sink = call("updater_events", json::parse(R"({"token": "nobody", "after": 0})"));
  ASSERT_TRUE(sink->result());
  // A token that was never begun yields no events and reports that it is not running.
  EXPECT_EQ(*sink->result(), R"({"events":[],"running":false})");
}

TEST_F(SelfUpdateCommandsTest, ExitAnswersThenEndsTheLoopWithTheCode) {
  const auto sink = call("process_exit", json::parse(R"({"code": 3})"));
  ASSERT_TRUE(sink->result());
  // The reply, a JSON null, is checked before waiting for the quit, and the recorded code is read
  // back from the singleton.
  EXPECT_EQ(*sink->result(), "null");
  ASSERT_TRUE(wait_for_quit());
  EXPECT_EQ(selfupdate::ProcessControl::instance().exit_code(), 3);
}

TEST_F(SelfUpdateCommandsTest, RelaunchAnswersThenEndsTheLoop) {
  const auto sink = call("process_relaunch", nullptr);
  ASSERT_TRUE(sink->result());
  EXPECT_EQ(*sink->result(), "null");
  EXPECT_TRUE(wait_for_quit());
}

}  // namespace
}  // namespace korva::app
