/*
 * Tests CommandTable: registering sync, async and text handlers, dispatching by exact name, and
 * turning throws, silent handlers and a stopped runtime into error replies. recording_reply
 * returns a Reply with a sink that records the result or error text, and sink->wait covers replies
 * that arrive from another thread.
 */
#include "app/command_table.hpp"

#include <gtest/gtest.h>

#include "recording_reply.hpp"

namespace korva::app {
namespace {

using nlohmann::json;

class CommandTableTest : public ::testing::Test {
 protected:
  // runtime_ is declared before table_, so it is built first and is alive when table_ takes a
  // reference to it.
  platform::AsyncRuntime runtime_{2};
  CommandTable table_{runtime_};
};

TEST_F(CommandTableTest, DispatchesByExactName) {
  ASSERT_TRUE(table_.add_sync(
      "echo", [](const json& args, const platform::Reply& reply) { reply.ok(args); }));
  auto [reply, sink] = testing::recording_reply("echo");
  table_.dispatch("echo", json::parse(R"({"a":1})"), reply);
  EXPECT_EQ(sink->result(), R"({"a":1})");

  // Lookup is exact: a different case, a trailing space, an empty name and a prefix all miss, and
  // the error quotes the name as given.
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
  // A sync handler runs on the dispatching thread and has answered once by the time dispatch
  // returns.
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
  table_.dispatch("later", json(), reply);
  ASSERT_TRUE(sink->wait());
  EXPECT_EQ(sink->result(), "\"done\"");
  // The async handler ran on a runtime thread, not on the test thread.
  EXPECT_NE(ran_on.get_future().get(), std::this_thread::get_id());
}

TEST_F(CommandTableTest, ExceptionsAndForgottenRepliesReject) {
  ASSERT_TRUE(table_.add_sync(
      "throws", [](const json&, const platform::Reply&) { throw std::runtime_error("坏了"); }));
  ASSERT_TRUE(table_.add_sync("silent", [](const json&, const platform::Reply&) {}));
  {
    auto [reply, sink] = testing::recording_reply("throws");
    table_.dispatch("throws", json(), reply);
    // The thrown exception's message becomes the error text unchanged.
    EXPECT_EQ(sink->error(), "坏了");
  }
  auto sink = std::make_shared<testing::RecordingSink>();
  // The Reply is built directly on a shared sink. A handler that returns without answering gets an
  // error from dispatch that names the command.
  table_.dispatch("silent", json(), platform::Reply("silent", sink));
  EXPECT_EQ(sink->error(), "命令 silent 未返回结果");
}

TEST_F(CommandTableTest, RefusesDuplicatesAndEmptyRegistrations) {
  const platform::CommandHandler noop = [](const json&, const platform::Reply&) {};
  EXPECT_TRUE(table_.add_sync("a", noop));
  // A name taken by a sync handler cannot be reused by either kind. Empty names and null handlers
  // are refused, so names() lists only "a".
  EXPECT_FALSE(table_.add_sync("a", noop));
  EXPECT_FALSE(table_.add_async("a", noop));
  EXPECT_FALSE(table_.add_sync("", noop));
  EXPECT_FALSE(table_.add_sync("b", nullptr));
  EXPECT_EQ(table_.names(), std::vector<std::string>{"a"});
}

TEST_F(CommandTableTest, AsyncCommandAfterShutdownIsRejected) {
  ASSERT_TRUE(table_.add_async("late", [](const json&, const platform::Reply& r) { r.ok_null(); }));
  // With the runtime stopped, async dispatch answers with an error instead of leaving the reply
  // pending. Only the presence of that error is checked.
  ASSERT_TRUE(runtime_.shutdown(std::chrono::seconds(2)));
  auto [reply, sink] = testing::recording_reply("late");
  table_.dispatch("late", json(), reply);
  ASSERT_TRUE(sink->error());
}

TEST_F(CommandTableTest, TextCommandsGetTheArgumentTextOthersTheReadMessage) {
  std::string seen;
  ASSERT_TRUE(table_.add_sync_text("raw", [&](std::string_view text, const platform::Reply& r) {
    seen = text;
    r.ok_null();
  }));
  ASSERT_TRUE(table_.add_sync(
      "echo", [](const json& args, const platform::Reply& reply) { reply.ok(args); }));

  const std::string raw_message = R"({"command":"raw","args":{"pixels":[1, 2]}})";
  // split_bridge_call separates the command name from the raw text of the arguments.
  auto raw = platform::split_bridge_call(raw_message);
  ASSERT_TRUE(raw);
  auto [r1, s1] = testing::recording_reply("raw");
  table_.dispatch_text(*raw, r1);
  // The text handler receives the arguments exactly as written, spaces included.
  EXPECT_EQ(seen, R"({"pixels":[1, 2]})");
  EXPECT_EQ(s1->result(), "null");

  // Through the parsed path the text handler sees the value written out again.
  auto [r2, s2] = testing::recording_reply("raw");
  table_.dispatch("raw", json::parse(R"({"a":[1, 2]})"), r2);
  // The parsed value is serialised compactly, so the space after the comma is gone.
  EXPECT_EQ(seen, R"({"a":[1,2]})");

  // A command without a text handler reads the whole message, as before: trailing members
  // after the arguments are allowed.
  const std::string echo_message = R"({"command":"echo","args":{"a":1},"extra":2})";
  auto echo = platform::split_bridge_call(echo_message);
  ASSERT_TRUE(echo);
  auto [r3, s3] = testing::recording_reply("echo");
  table_.dispatch_text(*echo, r3);
  // The member after "args" does not stop a parsed-path command from being dispatched.
  EXPECT_EQ(s3->result(), R"({"a":1})");

  const std::string missing = R"({"command":"nope","args":null})";
  auto nope = platform::split_bridge_call(missing);
  ASSERT_TRUE(nope);
  auto [r4, s4] = testing::recording_reply("nope");
  table_.dispatch_text(*nope, r4);
  EXPECT_EQ(s4->error(), "command `nope` not found");

  // A Command that carries both a parsed handler and a text handler is refused.
  EXPECT_FALSE(table_.add(platform::Command{"both", platform::Execution::kSync,
                                            [](const json&, const platform::Reply&) {},
                                            [](std::string_view, const platform::Reply&) {}}));
}

}  // namespace
}  // namespace korva::app
