/*
 * Tests the print commands end to end against fakes: print_receipt_silent and list_printers hand
 * their work to a main-thread object, wait for it and report the result, and the bridge handlers
 * wrap the same calls as JSON answers. The fixture gives a fake print system with two printers and
 * a main thread that runs jobs inline. Other main-thread doubles cover a finished event loop, a
 * real second thread that can be blocked, and a thread that is never the main one. Checks look at
 * both the returned outcome and what the fake system recorded: lookups, submissions and listings.
 */
#include "print/print_commands.hpp"

#include <gtest/gtest.h>

#include <future>

#include "platform/command_bridge.hpp"
#include "platform/packed_bytes.hpp"
#include "tests/fakes.hpp"

namespace korva::print {
namespace {

using namespace std::chrono_literals;
using testing::FakePrintSystem;
using testing::GoneMainThread;
using testing::InlineMainThread;
using testing::ThreadedMainThread;

// Defaults give a 2 × 3 bitmap with 24 bytes, exactly 2 × 3 × 4, so only the arguments a case
// changes can make it fail.
ReceiptBitmap bitmap(std::optional<std::string> printer, std::uint32_t width = 2,
                     std::uint32_t height = 3, std::size_t bytes = 24) {
  return ReceiptBitmap{std::vector<std::uint8_t>(bytes, 0), width, height, 100, std::move(printer)};
}

class PrintCommandsTest : public ::testing::Test {
 protected:
  PrintCommandsTest() { system.printers = {"Receipt58", "Office"}; }
  FakePrintSystem system;
  InlineMainThread main_thread;
};

// The three names are absent, empty and whitespace only (including an ideographic space); each
// must count as no printer.
TEST_F(PrintCommandsTest, NoPrinterChosenNeverReachesTheMainThread) {
  // With no event loop, anything handed over would fail with the hand-over message.
  GoneMainThread gone;
  for (const auto& name : {std::optional<std::string>{}, std::optional<std::string>{""},
                           std::optional<std::string>{" \t\u3000 "}}) {
    // Even an empty bitmap: the printer is checked first.
    const auto outcome = print_receipt_silent(gone, system, bitmap(name, 0, 0, 0));
    EXPECT_EQ(outcome, (PrintOutcome{false, "尚未设置本机打印机，请在「设置 → 打印设置」中选择"}));
  }
  // No lookup proves the refusal happened before anything was handed to the print system.
  EXPECT_TRUE(system.lookups.empty());
}

TEST_F(PrintCommandsTest, PrintsOnTheTrimmedName) {
  // Both the lookup and the submission must use the name without its surrounding spaces.
  const auto outcome = print_receipt_silent(main_thread, system, bitmap(" Receipt58 "));
  EXPECT_EQ(outcome, (PrintOutcome{true, "已发送到打印机"}));
  EXPECT_EQ(system.lookups, std::vector<std::string>{"Receipt58"});
  ASSERT_EQ(system.submissions.size(), 1U);
  EXPECT_EQ(system.submissions.front().printer, "Receipt58");
}

// Whatever the job reports, wrong size, wrong length or unknown printer, comes back as a failed
// outcome carrying that message rather than as another kind of error.
TEST_F(PrintCommandsTest, JobFailuresComeBackInTheOutcome) {
  struct Case {
    ReceiptBitmap bitmap;
    const char* message;
  };
  Case cases[] = {
      {bitmap("Receipt58", 0, 3, 0), "小票位图尺寸为空"},
      {bitmap("Receipt58", 2, 3, 23), "小票位图数据不完整：期望 24 字节，实际 23 字节"},
      {bitmap("Kitchen"), "找不到打印机「Kitchen」，请重新选择或刷新列表"},
  };
  for (auto& c : cases) {
    EXPECT_EQ(print_receipt_silent(main_thread, system, std::move(c.bitmap)),
              (PrintOutcome{false, c.message}));
  }
}

TEST_F(PrintCommandsTest, HandOverFailure) {
  GoneMainThread gone;
  // Printing reports the hand-over failure inside a failed outcome, while listing reports the same
  // text as an error status.
  EXPECT_EQ(print_receipt_silent(gone, system, bitmap("Receipt58")),
            (PrintOutcome{false, "派发打印任务到主线程失败：事件循环已结束"}));
  const auto listed = list_printers(gone, system);
  ASSERT_FALSE(listed.ok());
  EXPECT_EQ(listed.error(), "派发打印任务到主线程失败：事件循环已结束");
}

TEST_F(PrintCommandsTest, ListsNamesInTheSystemsOrder) {
  const auto listed = list_printers(main_thread, system);
  ASSERT_TRUE(listed.ok());
  EXPECT_EQ(*listed, (std::vector<std::string>{"Receipt58", "Office"}));
  // An empty printer list is a successful, empty answer, not an error.
  system.printers.clear();
  EXPECT_TRUE(list_printers(main_thread, system)->empty());
}

// Four threads call print_receipt_silent at once; each must block until its own job has run on the
// main thread and get the success outcome.
TEST(PrintCommandsThreads, OtherThreadsWaitForTheMainThread) {
  FakePrintSystem system;
  system.printers = {"Receipt58"};
  ThreadedMainThread main_thread;
  // Several callers at once: their jobs run one after another on the main thread.
  std::vector<std::future<PrintOutcome>> calls;
  calls.reserve(4);
  for (int i = 0; i < 4; ++i) {
    calls.push_back(std::async(std::launch::async, [&] {
      return print_receipt_silent(main_thread, system, bitmap("Receipt58"));
    }));
  }
  for (auto& call : calls) EXPECT_EQ(call.get(), (PrintOutcome{true, "已发送到打印机"}));
  // Runs any jobs still queued before counting, so all four submissions are recorded.
  main_thread.drain();
  EXPECT_EQ(system.submissions.size(), 4U);
  EXPECT_EQ(*list_printers(main_thread, system), std::vector<std::string>{"Receipt58"});
}

// A blocked main thread never starts the jobs, so both calls return the timeout message after 50
// ms each.
TEST(PrintCommandsThreads, BusyMainThreadTimesOutAndTheLateJobIsSkipped) {
  FakePrintSystem system;
  system.printers = {"Receipt58"};
  ThreadedMainThread main_thread;
  main_thread.block();
  EXPECT_EQ(print_receipt_silent(main_thread, system, bitmap("Receipt58"), 50ms),
            (PrintOutcome{false, "打印任务超时（打印机可能离线或未响应）"}));
  const auto listed = list_printers(main_thread, system, 50ms);
  ASSERT_FALSE(listed.ok());
  EXPECT_EQ(listed.error(), "打印任务超时（打印机可能离线或未响应）");

  // Once released, the two late jobs do reach the main thread but must do nothing: no lookup,
  // submission or listing.
  main_thread.release();
  main_thread.drain();
  EXPECT_EQ(main_thread.jobs_run(), 2);  // both came up, and were skipped
  EXPECT_TRUE(system.lookups.empty());
  EXPECT_TRUE(system.submissions.empty());
  EXPECT_EQ(system.listings, 0);
}

// Records the one answer of a bridge call.
class RecordingSink final : public platform::ReplySink {
 public:
  std::optional<std::string> resolved;
  std::optional<std::string> rejected;
  void resolve(std::string json_text) override { resolved = std::move(json_text); }
  void reject(std::string message) override { rejected = std::move(message); }
};

// The reply carries the command name, which appears in rejection messages such as "for command
// `print_receipt_silent`".
struct Call {
  std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
  platform::Reply reply;
  explicit Call(const char* command) : reply(command, sink) {}
};

TEST(PrintHandlers, AnswerTheBridgeWithJson) {
  auto system = std::make_shared<FakePrintSystem>();
  system->printers = {"Receipt58", "Office"};
  InlineMainThread main_thread;
  const auto list = list_printers_handler(main_thread, system);
  const auto print = print_receipt_silent_handler(main_thread, system);

  Call listed("list_printers");
  // The list handler takes no arguments, so a null JSON value is passed.
  list(nullptr, listed.reply);
  EXPECT_EQ(listed.sink->resolved, R"(["Receipt58","Office"])");

  Call printed("print_receipt_silent");
  print(nlohmann::json::parse(
            R"({"pixels":[0,0,0,255],"width":1,"height":1,"heightMm":30,"printerName":"Office"})"),
        printed.reply);
  // A 1 × 1 bitmap needs 4 bytes and gets exactly 4, so it prints on "Office".
  EXPECT_EQ(printed.sink->resolved, R"({"ok":true,"message":"已发送到打印机"})");

  Call unknown("print_receipt_silent");
  print(nlohmann::json::parse(
            R"({"pixels":[],"width":2,"height":3,"heightMm":30,"printerName":"X"})"),
        unknown.reply);
  // A failed check still resolves the call, with ok false and the check's message.
  EXPECT_EQ(unknown.sink->resolved,
            R"({"ok":false,"message":"小票位图数据不完整：期望 24 字节，实际 0 字节"})");

  Call refused("print_receipt_silent");
  // heightMm 0.5 is not an unsigned 32-bit integer, so the arguments are refused and the call is
  // rejected, never resolved.
  print(nlohmann::json::parse(R"({"pixels":[],"width":1,"height":1,"heightMm":0.5})"),
        refused.reply);
  EXPECT_FALSE(refused.sink->resolved.has_value());
  EXPECT_EQ(refused.sink->rejected,
            "invalid args `heightMm` for command `print_receipt_silent`: invalid type: floating "
            "point `0.5`, expected u32");
}

// print_receipt_silent_text takes the raw argument text, including pixels packed by the bridge,
// and must give the same answers as the JSON handler.
TEST(PrintHandlers, ArgumentTextGivesTheSameAnswers) {
  FakePrintSystem system;
  system.printers = {"Office"};
  InlineMainThread main_thread;
  struct Case {
    std::string args;
    const char* resolved;  // nullptr: rejected with `rejected`
    const char* rejected;
  };
  // Builds the packed "pixels" member for `count` bytes of 255, appended after the JSON object in
  // each case.
  const auto packed = [](std::size_t count) {
    return platform::packed_member_text("pixels", std::vector<std::uint8_t>(count, 255));
  };
  // 438 × 4 × 1200 = 2102400 bytes is the exact size of a 438 × 1200 bitmap; one byte fewer must
  // fail with both counts in the message.
  const Case cases[] = {
      {R"({"pixels":[0,0,0,255],"width":1,"height":1,"heightMm":30,"printerName":"Office"})",
       R"({"ok":true,"message":"已发送到打印机"})", nullptr},
      // Pixels packed by the bridge: the same checks and messages.
      {R"({"width":438,"height":1200,"heightMm":100,"printerName":" Office "})" +
           packed(std::size_t{438} * 4 * 1200),
       R"({"ok":true,"message":"已发送到打印机"})", nullptr},
      {R"({"width":438,"height":1200,"heightMm":100,"printerName":"Office"})" +
           packed(std::size_t{438} * 4 * 1200 - 1),
       R"({"ok":false,"message":"小票位图数据不完整：期望 2102400 字节，实际 2102399 字节"})",
       nullptr},
      {R"({"width":2,"height":3,"heightMm":10,"printerName":"Office"})" + packed(23),
       R"({"ok":false,"message":"小票位图数据不完整：期望 24 字节，实际 23 字节"})", nullptr},
      {R"({"width":0,"height":3,"heightMm":10,"printerName":"Office"})" + packed(0),
       R"({"ok":false,"message":"小票位图尺寸为空"})", nullptr},
      {R"({"width":1,"height":1,"heightMm":10,"printerName":"Office"})"
       "\n#\"pixels\" 4 QQ=",
       nullptr,
       "invalid args `pixels` for command `print_receipt_silent`: packed bytes are not base64"},
      {R"({"pixels":[0,0,0],"width":1,"height":1,"heightMm":30,"printerName":"Office"})",
       R"({"ok":false,"message":"小票位图数据不完整：期望 4 字节，实际 3 字节"})", nullptr},
      {R"({"pixels":[0,0,0,255],"width":1,"height":1,"heightMm":30,"printerName":" "})",
       R"({"ok":false,"message":"尚未设置本机打印机，请在「设置 → 打印设置」中选择"})", nullptr},
      {R"({"pixels":[],"width":1,"height":1,"heightMm":0.5})", nullptr,
       "invalid args `heightMm` for command `print_receipt_silent`: invalid type: floating point "
       "`0.5`, expected u32"},
  };
  for (const auto& c : cases) {
    Call call("print_receipt_silent");
    print_receipt_silent_text(main_thread, system, c.args, call.reply);
    if (c.resolved != nullptr) {
      EXPECT_EQ(call.sink->resolved, c.resolved) << c.args;
    } else {
      EXPECT_EQ(call.sink->rejected, c.rejected) << c.args;
    }
  }
  // Only the two cases that pass every check reach the system.
  EXPECT_EQ(system.submissions.size(), 2U);
}

// Unlike printing, a listing failure rejects the bridge call instead of resolving it.
TEST(PrintHandlers, ListFailureRejectsTheCall) {
  auto system = std::make_shared<FakePrintSystem>();
  GoneMainThread gone;
  Call listed("list_printers");
  list_printers_handler(gone, system)(nullptr, listed.reply);
  EXPECT_EQ(listed.sink->rejected, "派发打印任务到主线程失败：事件循环已结束");
}

// Runs posted jobs at once on the calling thread, which is not the main thread.
class WrongThread final : public platform::MainThread {
 public:
  bool post(std::function<void()> job) override {
    job();
    return true;
  }
  [[nodiscard]] bool is_current() const override { return false; }
};

TEST(PrintCommandsDeathTest, JobOffTheMainThreadStopsTheProcess) {
  // The threadsafe style runs each death check in a freshly started child process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  FakePrintSystem system;
  WrongThread wrong;
  EXPECT_DEATH(print_receipt_silent(wrong, system, bitmap("Receipt58")),
               "must run on the main thread");
  // Listing must stop the process in the same way as printing.
  EXPECT_DEATH((void)list_printers(wrong, system), "must run on the main thread");
}

}  // namespace
}  // namespace korva::print
