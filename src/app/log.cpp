#include "app/log.hpp"

#include <cstdio>

namespace korva::app {

void StdoutLog::write(std::string_view text) {
  std::string line;
  line.reserve(kLogPrefix.size() + text.size() + 1);
  line.append(kLogPrefix).append(text).push_back('\n');
  // stdio locks the stream for each call, so lines from different threads never interleave.
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

void RecordingLog::write(std::string_view text) {
  std::string line(kLogPrefix);
  line.append(text);
  const std::lock_guard lock(mutex_);
  lines_.push_back(std::move(line));
}

std::vector<std::string> RecordingLog::lines() const {
  const std::lock_guard lock(mutex_);
  return lines_;
}

void RecordingLog::clear() {
  const std::lock_guard lock(mutex_);
  lines_.clear();
}

}  // namespace korva::app
