/*
 * Runs tasks on two thread pools: a fixed set of workers started in the constructor, and an
 * elastic blocking pool. The blocking pool starts a thread on push when queued tasks outnumber
 * idle threads, and its threads end after ten idle seconds. Each pool guards its queue and
 * counters with one mutex. Threads wait on `wake` for work and signal `ended` as they exit. stop
 * waits on `ended` until a deadline, and shutdown stops workers first, then the blocking pool,
 * against one shared deadline.
 */
#include "platform/async_runtime.hpp"

#include <chrono>

namespace korva::platform {

// A task queue served by detached threads that keep the pool alive through a shared pointer,
// so a thread still running at process end never touches freed memory.
struct AsyncRuntime::Pool {
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable ended;
  std::deque<Task> queue;
  bool stopping = false;
  std::size_t alive = 0;
  std::size_t idle = 0;
  std::size_t max_threads = 0;
  bool elastic = false;  // blocking pool: threads start on demand and end when idle

  static constexpr std::chrono::seconds kIdleEnd{10};

  static void run(const std::shared_ptr<Pool>& pool) {
    std::unique_lock lock(pool->mutex);
    while (true) {
      ++pool->idle;
      bool woke = true;
      if (pool->elastic) {
        woke = pool->wake.wait_for(lock, kIdleEnd,
                                   [&] { return pool->stopping || !pool->queue.empty(); });
      } else {
        pool->wake.wait(lock, [&] { return pool->stopping || !pool->queue.empty(); });
      }
      --pool->idle;
      // An elastic thread whose wait timed out with an empty queue ends here, as does every thread
      // once stopping is set.
      if (pool->stopping || !woke) break;
      Task task = std::move(pool->queue.front());
      pool->queue.pop_front();
      lock.unlock();
      try {
        task();
      } catch (...) {  // NOLINT(bugprone-empty-catch): a failed task has nobody to tell
      }
      // The task, with whatever it captured, is destroyed before the mutex is retaken.
      task = nullptr;
      lock.lock();
    }
    --pool->alive;
    pool->ended.notify_all();
  }

  static void start_thread(const std::shared_ptr<Pool>& pool) {
    ++pool->alive;
    std::thread([pool] { run(pool); }).detach();
  }

  bool push(const std::shared_ptr<Pool>& self, Task task) {
    const std::lock_guard lock(mutex);
    if (stopping) return false;
    queue.push_back(std::move(task));
    // E.g. one idle thread and two queued tasks starts another thread, up to max_threads; the
    // worker pool is never elastic and never grows.
    if (elastic && idle < queue.size() && alive < max_threads) start_thread(self);
    wake.notify_one();
    return true;
  }

  bool stop(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex);
    stopping = true;
    // Queued tasks are dropped unrun; only tasks already running are waited for.
    queue.clear();
    wake.notify_all();
    return ended.wait_until(lock, deadline, [&] { return alive == 0; });
  }
};

AsyncRuntime::AsyncRuntime(std::size_t workers, std::size_t max_blocking)
    : workers_(std::make_shared<Pool>()), blocking_(std::make_shared<Pool>()) {
  worker_count_ = workers != 0 ? workers : std::max(1U, std::thread::hardware_concurrency());
  blocking_->elastic = true;
  // With a limit of 0, `alive < max_threads` could never hold and no blocking thread would start.
  blocking_->max_threads = max_blocking == 0 ? 1 : max_blocking;
  workers_->max_threads = worker_count_;
  const std::lock_guard lock(workers_->mutex);
  for (std::size_t i = 0; i < worker_count_; ++i) Pool::start_thread(workers_);
}

AsyncRuntime::~AsyncRuntime() { shutdown(std::chrono::seconds(2)); }

bool AsyncRuntime::spawn(Task task) { return workers_->push(workers_, std::move(task)); }

bool AsyncRuntime::spawn_blocking(Task task) { return blocking_->push(blocking_, std::move(task)); }

bool AsyncRuntime::shutdown(std::chrono::milliseconds grace) {
  const auto deadline = std::chrono::steady_clock::now() + grace;
  const bool workers_done = workers_->stop(deadline);
  const bool blocking_done = blocking_->stop(deadline);
  return workers_done && blocking_done;
}

}  // namespace korva::platform
