#pragma once
// Stand-ins for the printing system and the UI thread, for tests without CUPS or GTK.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/main_thread.hpp"
#include "print/print_system.hpp"

namespace korva::print::testing {

// Records every call; `printers` are installed, `submit_error` makes submission fail.
class FakePrintSystem final : public PrintSystem {
 public:
  struct Submission {
    std::string printer;
    std::string pdf;
    PageSize page;
  };

  std::vector<std::string> printers;
  std::string submit_error;  // empty: submissions succeed
  std::vector<std::string> lookups;
  std::vector<Submission> submissions;
  int listings = 0;

  std::vector<std::string> printer_names() override {
    ++listings;
    return printers;
  }

  bool has_printer(const std::string& name) override {
    lookups.push_back(name);
    for (const auto& printer : printers) {
      if (printer == name) return true;
    }
    return false;
  }

  Status print_pdf(const std::string& printer, const std::string& pdf,
                   const PageSize& page) override {
    if (!submit_error.empty()) return fail(submit_error);
    submissions.push_back({printer, pdf, page});
    return ok_status();
  }
};

// The calling thread is the main thread: jobs run inline, as for the bridge's calls.
class InlineMainThread final : public platform::MainThread {
 public:
  bool post(std::function<void()> job) override {
    job();
    return true;
  }
  [[nodiscard]] bool is_current() const override { return true; }
};

// A main thread whose event loop is gone: nothing can be handed over.
class GoneMainThread final : public platform::MainThread {
 public:
  bool post(std::function<void()> /*job*/) override { return false; }
  [[nodiscard]] bool is_current() const override { return false; }
};

// A main thread of its own that runs queued jobs in order. `block()` keeps it from
// starting jobs until `release()`, to make callers on other threads time out.
class ThreadedMainThread final : public platform::MainThread {
 public:
  ThreadedMainThread() : thread_([this] { loop(); }) {}
  ~ThreadedMainThread() override {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      blocked_ = false;
    }
    wake_.notify_all();
    thread_.join();
  }
  ThreadedMainThread(const ThreadedMainThread&) = delete;
  ThreadedMainThread& operator=(const ThreadedMainThread&) = delete;

  void block() {
    std::lock_guard lock(mutex_);
    blocked_ = true;
  }
  void release() {
    {
      std::lock_guard lock(mutex_);
      blocked_ = false;
    }
    wake_.notify_all();
  }
  // Waits until the queue is empty and the UI thread idle.
  void drain() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return queue_.empty() && !running_; });
  }
  int jobs_run() {
    std::lock_guard lock(mutex_);
    return jobs_run_;
  }

  bool post(std::function<void()> job) override {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return false;
      queue_.push_back(std::move(job));
    }
    wake_.notify_all();
    return true;
  }

  [[nodiscard]] bool is_current() const override {
    return std::this_thread::get_id() == thread_.get_id();
  }

 private:
  void loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stopping_ || (!blocked_ && !queue_.empty()); });
      if (stopping_) return;
      auto job = std::move(queue_.front());
      queue_.pop_front();
      running_ = true;
      lock.unlock();
      job();
      lock.lock();
      running_ = false;
      ++jobs_run_;
      idle_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> queue_;
  bool blocked_ = false;
  bool stopping_ = false;
  bool running_ = false;
  int jobs_run_ = 0;
  std::thread thread_;
};

}  // namespace korva::print::testing
