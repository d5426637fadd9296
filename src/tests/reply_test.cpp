/*
 * Tests Reply, the handle a command uses to answer the page, through RecordingSink. The file also
 * tests how parse_bridge_call and split_bridge_call read the page's message. Copies of a Reply
 * share one completion: the first ok or fail reaches the sink and later ones are dropped. A Reply
 * destroyed unanswered rejects with a message naming its command. parse_bridge_call needs an
 * object with a string "command" and takes a missing "args" as null. split_bridge_call cuts the
 * script's own message shape apart without parsing the arguments, and parses any other shape in
 * full.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/command_bridge.hpp"
#include "recording_reply.hpp"

namespace korva::platform {
namespace {

TEST(Reply, ResolvesWithJsonTextKeepingMemberOrder) {
  auto [reply, sink] = testing::recording_reply("desktop_info");
  // ordered_json keeps insertion order, so the expected text lists z, a, m rather than sorted
  // keys.
  nlohmann::ordered_json value;
  value["z"] = 1;
  value["a"] = nullptr;
  value["m"] = "柯沃";
  reply.ok(value);
  EXPECT_EQ(sink->result(), R"({"z":1,"a":null,"m":"柯沃"})");
  EXPECT_TRUE(reply.completed());
}

TEST(Reply, FirstCompletionWins) {
  auto [reply, sink] = testing::recording_reply("x");
  // The copy shares completion with the original, so its fail is the first and only answer.
  Reply copy = reply;
  copy.fail("first");
  reply.ok_null();
  reply.fail("second");
  EXPECT_EQ(sink->calls(), 1);
  EXPECT_EQ(sink->error(), "first");
}

TEST(Reply, DroppedUnansweredRejects) {
  auto sink = std::make_shared<testing::RecordingSink>();
  { Reply reply("forgotten", sink); }
  EXPECT_EQ(sink->calls(), 1);
  EXPECT_EQ(sink->error(), "命令 forgotten 未返回结果");
}

TEST(Reply, CompletesFromAnotherThread) {
  auto [reply, sink] = testing::recording_reply("x");
  // The lambda owns a copy, so the answer comes through a Reply living on another thread.
  std::thread([r = reply] { r.ok(nlohmann::ordered_json::array({1, 2})); }).join();
  EXPECT_EQ(sink->result(), "[1,2]");
}

TEST(Reply, InvalidUtf8InResultsIsReplacedNotFatal) {
  auto [reply, sink] = testing::recording_reply("x");
  reply.ok(nlohmann::ordered_json("bad \xFF byte"));
  // The 0xFF byte becomes the UTF-8 replacement character EF BF BD instead of making serialisation
  // throw.
  EXPECT_EQ(sink->result(), "\"bad \xEF\xBF\xBD byte\"");
}

TEST(Reply, UnknownCommandTextNamesTheCommand) {
  EXPECT_EQ(unknown_command_text("print_everything"), "command `print_everything` not found");
}

}  // namespace
}  // namespace korva::platform

namespace korva::platform {
namespace {

TEST(BridgeCall, ReadsTheMessageThePageSends) {
  auto call = parse_bridge_call(R"({"command":"desktop_info","args":null})");
  ASSERT_TRUE(call);
  EXPECT_EQ(call->command, "desktop_info");
  EXPECT_TRUE(call->args.is_null());
  // Members other than command and args are ignored.
  call = parse_bridge_call(R"({"command":"print_receipt_silent","args":{"width":1},"extra":1})");
  ASSERT_TRUE(call);
  EXPECT_EQ(call->args, nlohmann::json::parse(R"({"width":1})"));
  call = parse_bridge_call(R"({"command":"x"})");
  ASSERT_TRUE(call);
  EXPECT_TRUE(call->args.is_null());
}

TEST(BridgeCall, RefusesAnythingElse) {
  for (const char* bad : {"", "null", "[]", R"("desktop_info")", R"({"args":{}})",
                          R"({"command":1})", R"({"command":"x")", "{\"command\":\"\xFF\"}"}) {
    EXPECT_FALSE(parse_bridge_call(bad)) << bad;
  }
}

TEST(BridgeCall, SplitsTheScriptsMessageWithoutReadingTheArguments) {
  struct Case {
    const char* message;
    const char* command;
    const char* args_json;
  };
  const Case cases[] = {
      // The script's own shape: the argument text is handed over as written, even when it
      // is not JSON (its command reads it and refuses it).
      {R"({"command":"print_receipt_silent","args":{"pixels":[1,2],"width":1}})",
       "print_receipt_silent", R"({"pixels":[1,2],"width":1})"},
      {R"({"command":"desktop_info","args":null})", "desktop_info", "null"},
      {R"({"command":"a\"b\\","args":[1]})", "a\"b\\", "[1]"},
      {R"({"command":"x","args":{"a":1},"extra":1})", "x", R"({"a":1},"extra":1)"},
      // Anything else is read in full.
      {R"({ "command": "x", "args": {"a": 1} })", "x", R"({"a":1})"},
      {R"({"args":{"a":1},"command":"x"})", "x", R"({"a":1})"},
      {R"({"command":"x"})", "x", "null"},
      {R"({"command":"x","args":})", nullptr, nullptr},
      {R"({"command":"\ud800","args":1})", nullptr, nullptr},
      {R"({"command":"x)", nullptr, nullptr},
      {"", nullptr, nullptr},
      {"[]", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    const auto call = split_bridge_call(c.message);
    if (c.command == nullptr) {
      EXPECT_FALSE(call) << c.message;
      continue;
    }
    ASSERT_TRUE(call) << c.message;
    EXPECT_EQ(call->command, c.command) << c.message;
    EXPECT_EQ(call->args_json, c.args_json) << c.message;
    // Every split keeps the original message text unchanged.
    EXPECT_EQ(call->message, c.message);
  }
}

}  // namespace
}  // namespace korva::platform
