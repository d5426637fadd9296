/*
 * Development SMS gateway: each message becomes one JSON line appended to the outbox file, guarded
 * by a mutex held by each gateway instance.
 */
#include "platform/sms_gateway.hpp"

#include <chrono>
#include <fstream>

namespace korva::server {

OutboxSmsGateway::OutboxSmsGateway(std::filesystem::path file) : file_(std::move(file)) {}

korva::Status OutboxSmsGateway::send(const SmsMessage& message) {
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  nlohmann::json line = {
      {"mobile", message.mobile}, {"kind", message.kind}, {"text", message.text}, {"sent_at", now}};
  // Template values are merged at the top level after the fixed fields, so a parameter named
  // "text" would replace the message text.
  for (const auto& [key, value] : message.params.items()) line[key] = value;
  const std::string text = line.dump() + "\n";
  // This lock belongs to the instance, so two gateways writing to the same file do not exclude
  // each other.
  const std::lock_guard lock(mutex_);
  std::ofstream out(file_, std::ios::app | std::ios::binary);
  out << text;
  out.flush();
  if (!out) return korva::prefixed("短信发送失败：", "无法写入 " + file_.string());
  return korva::ok_status();
}

}  // namespace korva::server
