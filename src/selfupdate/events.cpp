/*
 * Keeps the events of one download run, named by a token, for the page to poll. begin() switches
 * the log to a new token. add() and end() are ignored for any other token, so a late event from an
 * older run cannot leak into the current one. One mutex guards every member.
 */
#include "selfupdate/events.hpp"

namespace korva::selfupdate {

void EventLog::begin(const std::string& token) {
  const std::lock_guard lock(mutex_);
  token_ = token;
  running_ = true;
  events_.clear();
}

void EventLog::add(const std::string& token, const char* event, nlohmann::ordered_json data) {
  const std::lock_guard lock(mutex_);
  if (token != token_) return;
  nlohmann::ordered_json entry;
  // The sequence number starts at 1 and equals the event's position plus one, so a poller that has
  // seen seq n passes after = n and gets the rest.
  entry["seq"] = events_.size() + 1;
  entry["event"] = event;
  entry["data"] = std::move(data);
  events_.push_back(std::move(entry));
}

void EventLog::end(const std::string& token) {
  const std::lock_guard lock(mutex_);
  if (token == token_) running_ = false;
}

nlohmann::ordered_json EventLog::since(const std::string& token, std::uint64_t after) const {
  const std::lock_guard lock(mutex_);
  nlohmann::ordered_json out;
  out["events"] = nlohmann::ordered_json::array();
  const bool mine = token == token_;
  if (mine) {
    // An `after` at or beyond the count yields no events rather than an error.
    for (std::size_t i = after; i < events_.size(); ++i) out["events"].push_back(events_[i]);
  }
  out["running"] = mine && running_;
  return out;
}

}  // namespace korva::selfupdate
