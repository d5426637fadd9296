#pragma once
// A reply sink that records the answer, for tests of commands.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/command_bridge.hpp"

namespace korva::testing {

class RecordingSink final : public platform::ReplySink {
 public:
  void resolve(std::string json_text) override { finish(std::move(json_text), std::nullopt); }
  void reject(std::string message) override { finish(std::nullopt, std::move(message)); }

  // Waits for the answer (at most `timeout`); true when one came.
  bool wait(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    return done_cv_.wait_for(lock, timeout, [this] { return calls_ > 0; });
  }
  [[nodiscard]] std::optional<std::string> result() const {
    const std::lock_guard lock(mutex_);
    return result_;
  }
  [[nodiscard]] std::optional<std::string> error() const {
    const std::lock_guard lock(mutex_);
    return error_;
  }
  [[nodiscard]] int calls() const {
    const std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  void finish(std::optional<std::string> result, std::optional<std::string> error) {
    const std::lock_guard lock(mutex_);
    ++calls_;
    result_ = std::move(result);
    error_ = std::move(error);
    done_cv_.notify_all();
  }

  mutable std::mutex mutex_;
  std::condition_variable done_cv_;
  std::optional<std::string> result_;
  std::optional<std::string> error_;
  int calls_ = 0;
};

// A reply for `command` and the sink behind it.
inline std::pair<platform::Reply, std::shared_ptr<RecordingSink>> recording_reply(
    const std::string& command) {
  auto sink = std::make_shared<RecordingSink>();
  return {platform::Reply(command, sink), sink};
}

}  // namespace korva::testing
