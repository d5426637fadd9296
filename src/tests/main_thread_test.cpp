#include "platform/main_thread.hpp"

#include <gtest/gtest.h>

#include <atomic>

#include "queue_main_thread.hpp"

namespace korva::platform {
namespace {

using namespace std::chrono_literals;

TEST(MainThreadCall, RunsTheJobOnTheMainThreadAndReturnsItsValue) {
  testing::QueueMainThread main;
  auto result = main.call([&] { return main.is_current() ? 42 : -1; });
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.value(), 42);
}

TEST(MainThreadCall, RunsAtOnceWhenAlreadyOnTheMainThread) {
  testing::QueueMainThread main;
  auto outer = main.call([&] {
    // A nested call on the main thread must not wait for itself.
    auto inner = main.call([] { return std::string("inner"); }, 10ms);
    return inner.ok() ? inner.value() : inner.error().detail;
  });
  ASSERT_TRUE(outer.ok());
  EXPECT_EQ(outer.value(), "inner");
}

TEST(MainThreadCall, ReportsAFailedHandOver) {
  testing::QueueMainThread main;
  main.close();
  auto result = main.call([] { return 1; });
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().kind, MainThreadFailure::kDispatch);
  EXPECT_FALSE(result.error().detail.empty());
}

TEST(MainThreadCall, TimesOutAndSkipsTheLateJob) {
  testing::QueueMainThread main;
  std::atomic<bool> ran{false};
  main.hold();
  auto result = main.call(
      [&] {
        ran = true;
        return 1;
      },
      50ms);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().kind, MainThreadFailure::kTimeout);
  main.release();
  // Drain: a job posted after the late one runs only once the late one was handled.
  auto after = main.call([] { return 2; });
  ASSERT_TRUE(after.ok());
  EXPECT_FALSE(ran.load());
}

}  // namespace
}  // namespace korva::platform
