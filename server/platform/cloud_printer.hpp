#pragma once
// Cloud receipt printers, reached through their vendor's service by the printer's serial
// number (SN). A driver hides the vendor; the development driver accepts any SN of 6–32
// letters and digits as a printer in order and appends each job as one JSON line to
// <data-dir>/cloud-print-outbox.jsonl (`sn`, `order_number`, `text`, `printed_at`), where
// tests and developers read what would have been printed. No vendor is faked.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "korva/result.hpp"

namespace korva::server {

struct CloudPrintJob {
  std::string sn;            // the bound printer's serial number
  std::string order_number;  // what the receipt is for
  std::string text;          // the rendered receipt, one line per printed line
};

// What the printer's service last said of a printer.
enum class PrinterStatus : std::int64_t { kOffline = 0, kNormal = 1, kFault = 2 };

class CloudPrinter {
 public:
  virtual ~CloudPrinter() = default;
  // Registers the printer with the service before a store binds it; answers its state, or
  // the message to show when the service refuses the SN.
  virtual korva::Result<PrinterStatus> bind(const std::string& sn) = 0;
  // Hands the job to the printer's service; a failure carries the message to show.
  virtual korva::Status print(const CloudPrintJob& job) = 0;
};

class OutboxCloudPrinter final : public CloudPrinter {
 public:
  explicit OutboxCloudPrinter(std::filesystem::path file);
  korva::Result<PrinterStatus> bind(const std::string& sn) override;
  korva::Status print(const CloudPrintJob& job) override;

 private:
  std::filesystem::path file_;
};

// The driver of this process: the development driver writing into `data_dir` (a vendor
// driver is chosen here once there is one).
std::unique_ptr<CloudPrinter> make_cloud_printer(const std::filesystem::path& data_dir);

}  // namespace korva::server
