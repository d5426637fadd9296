#pragma once
// Running work on the main thread (the thread of the event loop, the window and printing).
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace korva::platform {

// How long a caller waits for a job handed to the main thread.
inline constexpr std::chrono::seconds kMainThreadWait{30};

enum class MainThreadFailure {
  kDispatch,  // the job could not be handed over (the event loop is gone)
  kTimeout,   // no answer within the wait; the job is skipped if it has not started
};

struct MainThreadError {
  MainThreadFailure kind;
  std::string detail;
};

template <typename T>
class [[nodiscard]] MainThreadResult {
 public:
  MainThreadResult(T value) : data_(std::in_place_index<0>, std::move(value)) {}  // NOLINT
  MainThreadResult(MainThreadError error)  // NOLINT(google-explicit-constructor)
      : data_(std::in_place_index<1>, std::move(error)) {}

  [[nodiscard]] bool ok() const { return data_.index() == 0; }
  T& value() & { return std::get<0>(data_); }
  T&& value() && { return std::get<0>(std::move(data_)); }
  [[nodiscard]] const MainThreadError& error() const { return std::get<1>(data_); }

 private:
  std::variant<T, MainThreadError> data_;
};

class MainThread {
 public:
  virtual ~MainThread() = default;

  // Queues `job` to run on the main thread. False when it cannot be handed over.
  virtual bool post(std::function<void()> job) = 0;
  // True on the main thread itself.
  [[nodiscard]] virtual bool is_current() const = 0;

  // Runs `fn` on the main thread and waits at most `timeout` for its value. On the main
  // thread itself `fn` runs at once. A job that has not started when the wait ends is
  // skipped when its turn comes.
  template <typename Fn>
  auto call(Fn fn, std::chrono::milliseconds timeout = kMainThreadWait)
      -> MainThreadResult<std::invoke_result_t<Fn&>>;
};

template <typename Fn>
auto MainThread::call(Fn fn, std::chrono::milliseconds timeout)
    -> MainThreadResult<std::invoke_result_t<Fn&>> {
  using T = std::invoke_result_t<Fn&>;
  if (is_current()) return fn();

  struct Shared {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<T> value;
    bool cancelled = false;
  };
  auto shared = std::make_shared<Shared>();
  const bool posted = post([shared, fn = std::move(fn)]() mutable {
    {
      const std::lock_guard lock(shared->mutex);
      if (shared->cancelled) return;
    }
    T value = fn();
    const std::lock_guard lock(shared->mutex);
    shared->value.emplace(std::move(value));
    shared->done.notify_all();
  });
  if (!posted) return MainThreadError{MainThreadFailure::kDispatch, "事件循环已结束"};

  std::unique_lock lock(shared->mutex);
  if (!shared->done.wait_for(lock, timeout, [&] { return shared->value.has_value(); })) {
    shared->cancelled = true;
    return MainThreadError{MainThreadFailure::kTimeout, "主线程未在限定时间内应答"};
  }
  return std::move(*shared->value);
}

}  // namespace korva::platform
