/*
 * Development cloud printer. bind only checks the SN's shape and reports kNormal. print appends
 * one JSON line per job to the outbox file, which is reopened in append mode for every job.
 */
#include "platform/cloud_printer.hpp"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>

namespace korva::server {
namespace {

// One writer at a time for every outbox of the process, so lines never interleave.
std::mutex& outbox_mutex() {
  // A function-local static, so every OutboxCloudPrinter in the process shares one lock, even with
  // different files.
  static std::mutex mutex;
  return mutex;
}

}  // namespace

OutboxCloudPrinter::OutboxCloudPrinter(std::filesystem::path file) : file_(std::move(file)) {}

korva::Result<PrinterStatus> OutboxCloudPrinter::bind(const std::string& sn) {
  const auto alnum = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  };
  // "AB12" is too short, and "AB-1234" has a hyphen, so both are refused; "AB1234" passes.
  if (sn.size() < 6 || sn.size() > 32 || !std::all_of(sn.begin(), sn.end(), alnum)) {
    return korva::fail("SN码应为 6–32 位字母或数字");
  }
  return PrinterStatus::kNormal;
}

korva::Status OutboxCloudPrinter::print(const CloudPrintJob& job) {
  // Seconds since the Unix epoch, recorded as printed_at.
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  const nlohmann::json line = {
      {"sn", job.sn}, {"order_number", job.order_number}, {"text", job.text}, {"printed_at", now}};
  // The line is built before the lock, so the lock covers only opening, writing and flushing.
  const std::string text = line.dump() + "\n";
  const std::lock_guard lock(outbox_mutex());
  std::ofstream out(file_, std::ios::app | std::ios::binary);
  out << text;
  out.flush();
  // The stream state after the flush reports both a failed open and a failed write.
  if (!out) return korva::prefixed("打印失败：", "无法写入 " + file_.string());
  return korva::ok_status();
}

std::unique_ptr<CloudPrinter> make_cloud_printer(const std::filesystem::path& data_dir) {
  return std::make_unique<OutboxCloudPrinter>(data_dir / "cloud-print-outbox.jsonl");
}

}  // namespace korva::server
