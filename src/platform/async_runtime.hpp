#pragma once
// The asynchronous runtime: a fixed pool of worker threads for tasks (update commands, the
// automatic update, network traffic) and a growing pool of blocking threads for work that
// holds a thread for long (package installs, file system work).
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace korva::platform {

class AsyncRuntime {
 public:
  using Task = std::function<void()>;

  // `workers` 0 means one per processor.
  explicit AsyncRuntime(std::size_t workers = 0, std::size_t max_blocking = 64);
  ~AsyncRuntime();
  AsyncRuntime(const AsyncRuntime&) = delete;
  AsyncRuntime& operator=(const AsyncRuntime&) = delete;

  // Queues a task on the worker pool. False after shutdown.
  bool spawn(Task task);
  // Queues a task on the blocking pool, starting a thread for it when none is idle. False
  // after shutdown.
  bool spawn_blocking(Task task);

  // Runs `fn` on the blocking pool; the future carries its value or exception.
  template <typename Fn>
  auto run_blocking(Fn fn) -> std::future<std::invoke_result_t<Fn&>>;

  // Stops taking tasks and waits up to `grace` for running and queued ones. Returns true
  // when every thread ended; otherwise the remaining threads are left to end with the process.
  bool shutdown(std::chrono::milliseconds grace);

  [[nodiscard]] std::size_t worker_count() const { return worker_count_; }

 private:
  struct Pool;
  std::shared_ptr<Pool> workers_;
  std::shared_ptr<Pool> blocking_;
  std::size_t worker_count_;
};

template <typename Fn>
auto AsyncRuntime::run_blocking(Fn fn) -> std::future<std::invoke_result_t<Fn&>> {
  using T = std::invoke_result_t<Fn&>;
  auto task = std::make_shared<std::packaged_task<T()>>(std::move(fn));
  auto future = task->get_future();
  if (!spawn_blocking([task] { (*task)(); })) {
    std::promise<T> failed;
    failed.set_exception(std::make_exception_ptr(std::runtime_error("异步运行时已停止")));
    return failed.get_future();
  }
  return future;
}

}  // namespace korva::platform
