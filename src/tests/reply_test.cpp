#include <gtest/gtest.h>

#include <thread>

#include "platform/command_bridge.hpp"
#include "recording_reply.hpp"

namespace korva::platform {
namespace {

TEST(Reply, ResolvesWithJsonTextKeepingMemberOrder) {
  auto [reply, sink] = testing::recording_reply("desktop_info");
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
  std::thread([r = reply] { r.ok(nlohmann::ordered_json::array({1, 2})); }).join();
  EXPECT_EQ(sink->result(), "[1,2]");
}

TEST(Reply, InvalidUtf8InResultsIsReplacedNotFatal) {
  auto [reply, sink] = testing::recording_reply("x");
  reply.ok(nlohmann::ordered_json("bad \xFF byte"));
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

}  // namespace
}  // namespace korva::platform
