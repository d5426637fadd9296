#include "app/command_table.hpp"

#include <gtest/gtest.h>

#include "recording_reply.hpp"

namespace korva::app {
namespace {

using nlohmann::json;

class CommandTableTest : public ::testing::Test {
 protected:
  platform::AsyncRuntime runtime_{2};
  CommandTable table_{runtime_};
};

TEST_F(CommandTableTest, DispatchesByExactName) {
  ASSERT_TRUE(table_.add_sync(
      "echo", [](const json& args, const platform::Reply& reply) { reply.ok(args); }));
  auto [reply, sink] = testing::recording_reply("echo");
  table_.dispatch("echo", json::parse(R"({"a":1})"), reply);
  EXPECT_EQ(sink->result(), R"({"a":1})");

  for (const char* name : {"Echo", "echo ", "", "ech"}) {
    auto [r, s] = testing::recording_reply(name);
    table_.dispatch(name, json(), r);
    EXPECT_EQ(s->error(), "command `" + std::string(name) + "` not found");
  }
}

TEST_F(CommandTableTest, SyncCommandsAnswerBeforeDispatchReturns) {
  std::thread::id ran_on;
  ASSERT_TRUE(table_.add_sync("here", [&](const json&, const platform::Reply& reply) {
    ran_on = std::this_thread::get_id();
    reply.ok_null();
  }));
  auto [reply, sink] = testing::recording_reply("here");
  table_.dispatch("here", json(), reply);
  EXPECT_EQ(sink->calls(), 1);
  EXPECT_EQ(sink->result(), "null");
  EXPECT_EQ(ran_on, std::this_thread::get_id());
}

TEST_F(CommandTableTest, AsyncCommandsRunOnTheRuntime) {
  std::promise<std::thread::id> ran_on;
  ASSERT_TRUE(table_.add_async("later", [&](const json&, const platform::Reply& reply) {
    ran_on.set_value(std::this_thread::get_id());
    reply.ok("done");
  }));
  auto [reply, sink] = testing::recording_reply("later");
  table_.dispatch("later", json(), std::move(reply));
  ASSERT_TRUE(sink->wait());
  EXPECT_EQ(sink->result(), "\"done\"");
  EXPECT_NE(ran_on.get_future().get(), std::this_thread::get_id());
}

TEST_F(CommandTableTest, ExceptionsAndForgottenRepliesReject) {
  ASSERT_TRUE(table_.add_sync(
      "throws", [](const json&, const platform::Reply&) { throw std::runtime_error("坏了"); }));
  ASSERT_TRUE(table_.add_sync("silent", [](const json&, const platform::Reply&) {}));
  {
    auto [reply, sink] = testing::recording_reply("throws");
    table_.dispatch("throws", json(), reply);
    EXPECT_EQ(sink->error(), "坏了");
  }
  auto sink = std::make_shared<testing::RecordingSink>();
  table_.dispatch("silent", json(), platform::Reply("silent", sink));
  EXPECT_EQ(sink->error(), "命令 silent 未返回结果");
}

TEST_F(CommandTableTest, RefusesDuplicatesAndEmptyRegistrations) {
  const platform::CommandHandler noop = [](const json&, const platform::Reply&) {};
  EXPECT_TRUE(table_.add_sync("a", noop));
  EXPECT_FALSE(table_.add_sync("a", noop));
  EXPECT_FALSE(table_.add_async("a", noop));
  EXPECT_FALSE(table_.add_sync("", noop));
  EXPECT_FALSE(table_.add_sync("b", nullptr));
  EXPECT_EQ(table_.names(), std::vector<std::string>{"a"});
}

TEST_F(CommandTableTest, AsyncCommandAfterShutdownIsRejected) {
  ASSERT_TRUE(table_.add_async("late", [](const json&, const platform::Reply& r) { r.ok_null(); }));
  ASSERT_TRUE(runtime_.shutdown(std::chrono::seconds(2)));
  auto [reply, sink] = testing::recording_reply("late");
  table_.dispatch("late", json(), reply);
  ASSERT_TRUE(sink->error());
}

}  // namespace
}  // namespace korva::app
