#pragma once
// Stand-ins for the shell around the update commands: a main thread that runs jobs on the
// caller's thread, and a reply sink that records the one answer of a call.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/command_bridge.hpp"
#include "platform/main_thread.hpp"

namespace korva::hotupdate::testing {

class InlineMainThread final : public platform::MainThread {
 public:
  bool post(std::function<void()> job) override {
    job();
    return true;
  }
  [[nodiscard]] bool is_current() const override { return true; }
};

class AnswerSink final : public platform::ReplySink {
 public:
  void resolve(std::string json_text) override { finish(std::move(json_text), std::nullopt); }
  void reject(std::string message) override { finish(std::nullopt, std::move(message)); }

  // Waits for the answer (at most 30 s); true when it came.
  bool wait() {
    std::unique_lock lock(mutex_);
    return done_.wait_for(lock, std::chrono::seconds(30), [this] { return answered_; });
  }
  [[nodiscard]] bool answered() const {
    const std::lock_guard lock(mutex_);
    return answered_;
  }
  [[nodiscard]] std::optional<std::string> result() const {
    const std::lock_guard lock(mutex_);
    return result_;
  }
  [[nodiscard]] std::optional<std::string> error() const {
    const std::lock_guard lock(mutex_);
    return error_;
  }

 private:
  void finish(std::optional<std::string> result, std::optional<std::string> error) {
    const std::lock_guard lock(mutex_);
    answered_ = true;
    result_ = std::move(result);
    error_ = std::move(error);
    done_.notify_all();
  }

  mutable std::mutex mutex_;
  std::condition_variable done_;
  bool answered_ = false;
  std::optional<std::string> result_;
  std::optional<std::string> error_;
};

}  // namespace korva::hotupdate::testing
