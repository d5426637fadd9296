#pragma once
// Outgoing text messages. The development driver appends each message as one JSON line to
// <data-dir>/sms-outbox.jsonl, where tests and developers read the codes.
#include <filesystem>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

#include "korva/result.hpp"

namespace korva::server {

struct SmsMessage {
  std::string mobile;
  std::string kind;  // "verify_code", later "marketing", …
  std::string text;  // the full message as the recipient reads it
  nlohmann::json params =
      nlohmann::json::object();  // the template's values, e.g. {"code": "123456"}
};

class SmsGateway {
 public:
  virtual ~SmsGateway() = default;
  virtual korva::Status send(const SmsMessage& message) = 0;
};

class OutboxSmsGateway final : public SmsGateway {
 public:
  explicit OutboxSmsGateway(std::filesystem::path file);
  korva::Status send(const SmsMessage& message) override;

 private:
  std::filesystem::path file_;
  std::mutex mutex_;
};

}  // namespace korva::server
