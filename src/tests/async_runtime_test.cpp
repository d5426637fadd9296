/*
 * Tests AsyncRuntime's two pools: a fixed worker pool, sized by the first constructor argument or
 * by the processor count, and a blocking pool that must hold enough threads for tasks that wait on
 * one another. Further cases cover exceptions staying inside a task, refusing work after shutdown,
 * and a bounded shutdown reporting failure while a task is busy.
 */
#include "platform/async_runtime.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <set>

namespace korva::platform {
namespace {

using namespace std::chrono_literals;

TEST(AsyncRuntime, WorkerPoolRunsTasksOnItsThreads) {
  AsyncRuntime runtime(2);
  EXPECT_EQ(runtime.worker_count(), 2U);
  std::latch done(10);
  std::mutex mutex;
  std::set<std::thread::id> ids;
  for (int i = 0; i < 10; ++i) {
    ASSERT_TRUE(runtime.spawn([&] {
      {
        const std::lock_guard lock(mutex);
        ids.insert(std::this_thread::get_id());
      }
      done.count_down();
    }));
  }
  done.wait();
  // With 2 workers, the 10 tasks can only land on 2 distinct threads, and none of them on the test
  // thread, so spawn never runs a task inline.
  EXPECT_LE(ids.size(), 2U);
  EXPECT_EQ(ids.count(std::this_thread::get_id()), 0U);
}

TEST(AsyncRuntime, DefaultsToOneWorkerPerProcessor) {
  AsyncRuntime runtime;
  // hardware_concurrency may return 0, hence the floor of 1.
  EXPECT_EQ(runtime.worker_count(), std::max(1U, std::thread::hardware_concurrency()));
}

TEST(AsyncRuntime, BlockingPoolGrowsSoBlockedTasksDoNotStarveEachOther) {
  AsyncRuntime runtime(1, 8);
  // Four tasks that only finish together: they need four threads at once.
  std::latch all_started(4);
  std::latch done(4);
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(runtime.spawn_blocking([&] {
      // Each task blocks until all four have arrived, so a pool holding fewer than four threads at
      // once would never open the latch and done.wait would hang.
      all_started.arrive_and_wait();
      done.count_down();
    }));
  }
  done.wait();
}

TEST(AsyncRuntime, WorkerTaskCanWaitForBlockingWork) {
  AsyncRuntime runtime(1);
  std::promise<int> result;
  ASSERT_TRUE(runtime.spawn([&] {
    // The only worker waits on this future, which works because run_blocking uses the separate
    // pool. 7 * 6 gives the 42 checked below.
    auto future = runtime.run_blocking([] { return 7; });
    result.set_value(future.get() * 6);
  }));
  EXPECT_EQ(result.get_future().get(), 42);
}

TEST(AsyncRuntime, ExceptionsStayInsideTheirTask) {
  AsyncRuntime runtime(1);
  ASSERT_TRUE(runtime.spawn([] { throw std::runtime_error("boom"); }));
  // A blocking task's exception is delivered through its future, while the worker's throw must
  // leave the single worker alive for the later spawn.
  auto future = runtime.run_blocking([]() -> int { throw std::runtime_error("blocking boom"); });
  EXPECT_THROW(future.get(), std::runtime_error);
  std::promise<bool> alive;
  ASSERT_TRUE(runtime.spawn([&] { alive.set_value(true); }));
  EXPECT_TRUE(alive.get_future().get());
}

TEST(AsyncRuntime, RefusesTasksAfterShutdown) {
  AsyncRuntime runtime(2);
  EXPECT_TRUE(runtime.shutdown(2s));
  EXPECT_FALSE(runtime.spawn([] {}));
  EXPECT_FALSE(runtime.spawn_blocking([] {}));
  auto future = runtime.run_blocking([] { return 1; });
  // After shutdown, run_blocking still returns a future, and that future throws instead of never
  // resolving.
  EXPECT_THROW(future.get(), std::runtime_error);
}

TEST(AsyncRuntime, ShutdownDoesNotWaitForeverOnABusyTask) {
  AsyncRuntime runtime(1);
  std::promise<void> release;
  auto released = release.get_future().share();
  std::latch started(1);
  ASSERT_TRUE(runtime.spawn([&started, released] {
    started.count_down();
    released.wait();
  }));
  started.wait();
  // The only worker is held until release, so a 50 ms shutdown returns false. Release comes after
  // the check so the task stays busy throughout, then lets it end.
  EXPECT_FALSE(runtime.shutdown(50ms));
  release.set_value();
}

}  // namespace
}  // namespace korva::platform
