#pragma once
// A stand-in main thread for tests: a thread of its own running posted jobs in order.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/main_thread.hpp"

namespace korva::testing {

class QueueMainThread final : public platform::MainThread {
 public:
  QueueMainThread() : thread_([this] { loop(); }) {}
  ~QueueMainThread() override {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  QueueMainThread(const QueueMainThread&) = delete;
  QueueMainThread& operator=(const QueueMainThread&) = delete;

  bool post(std::function<void()> job) override {
    const std::lock_guard lock(mutex_);
    if (closed_ || stopping_) return false;
    jobs_.push_back(std::move(job));
    wake_.notify_all();
    return true;
  }
  [[nodiscard]] bool is_current() const override {
    return std::this_thread::get_id() == thread_.get_id();
  }
  // Later posts fail, as after the end of the event loop.
  void close() {
    const std::lock_guard lock(mutex_);
    closed_ = true;
  }
  // Blocks the thread until release(): jobs queue up behind.
  void hold() {
    post([this] {
      std::unique_lock lock(mutex_);
      held_ = true;
      wake_.wait(lock, [this] { return !held_ || stopping_; });
    });
  }
  void release() {
    const std::lock_guard lock(mutex_);
    held_ = false;
    wake_.notify_all();
  }

 private:
  void loop() {
    std::unique_lock lock(mutex_);
    while (true) {
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty()) return;
      auto job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      job();
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  bool closed_ = false;
  bool held_ = false;
  std::thread thread_;
};

}  // namespace korva::testing
