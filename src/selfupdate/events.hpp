#pragma once
// The events of the client download the page started with a token, kept for the page to poll.
#include <cstdint>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace korva::selfupdate {

class EventLog {
 public:
  // Starts a new run under `token`; the previous run's events are dropped.
  void begin(const std::string& token);
  void add(const std::string& token, const char* event, nlohmann::ordered_json data);
  void end(const std::string& token);

  // {"events": [{seq, event, data}…] after `after`, "running": bool} of the run `token`; no
  // events when another run (or none) is kept.
  [[nodiscard]] nlohmann::ordered_json since(const std::string& token, std::uint64_t after) const;

 private:
  mutable std::mutex mutex_;
  std::string token_;
  bool running_ = false;
  std::vector<nlohmann::ordered_json> events_;
};

}  // namespace korva::selfupdate
