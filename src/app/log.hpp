#pragma once
// The shell's log: one line each on standard output, no timestamp or level, every line
// beginning with "[frontend] ".
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace korva::app {

inline constexpr std::string_view kLogPrefix = "[frontend] ";

class LogSink {
 public:
  virtual ~LogSink() = default;
  // Writes "[frontend] " + text as one line. Safe to call from any thread.
  virtual void write(std::string_view text) = 0;
};

// Standard output; each line is written with one call and flushed at once.
class StdoutLog final : public LogSink {
 public:
  void write(std::string_view text) override;
};

// Keeps the full lines (prefix included) in memory, for tests.
class RecordingLog final : public LogSink {
 public:
  void write(std::string_view text) override;
  [[nodiscard]] std::vector<std::string> lines() const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

// Drops every line (benchmarks).
class NullLog final : public LogSink {
 public:
  void write(std::string_view /*text*/) override {}
};

}  // namespace korva::app
