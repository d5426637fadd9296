#pragma once
// The two printing commands of the bridge, `list_printers` and `print_receipt_silent`:
// each hands its work to the main thread and waits for it at most 30 seconds. A job that
// has not started when the wait ends is skipped.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "korva/result.hpp"
#include "platform/command_bridge.hpp"
#include "platform/main_thread.hpp"
#include "print/print_system.hpp"
#include "print/receipt_bitmap.hpp"

namespace korva::print {

// The installed printers' names. Fails only when the hand-over to the main thread fails
// or no answer comes within the wait.
Result<std::vector<std::string>> list_printers(
    platform::MainThread& main_thread, PrintSystem& system,
    std::chrono::milliseconds wait = platform::kMainThreadWait);

// Prints the bitmap on its printer. Every problem comes back in the outcome.
PrintOutcome print_receipt_silent(platform::MainThread& main_thread, PrintSystem& system,
                                  ReceiptBitmap bitmap,
                                  std::chrono::milliseconds wait = platform::kMainThreadWait);

// {"ok": …, "message": …}, in this order.
nlohmann::ordered_json outcome_json(const PrintOutcome& outcome);

// Bridge handlers of the two commands (synchronous commands). `main_thread` must outlive
// them; the print system is shared with jobs still queued.
platform::CommandHandler list_printers_handler(platform::MainThread& main_thread,
                                               std::shared_ptr<PrintSystem> system);
platform::CommandHandler print_receipt_silent_handler(platform::MainThread& main_thread,
                                                      std::shared_ptr<PrintSystem> system);

// print_receipt_silent for a bridge that hands over the arguments' JSON text unparsed: the
// plain shape the interface sends is read straight into the pixel buffer (bitmap_text.hpp),
// which saves the general JSON document of two million numbers. Same answers otherwise.
void print_receipt_silent_text(platform::MainThread& main_thread, PrintSystem& system,
                               std::string_view args_json, const platform::Reply& reply);
// The bridge handler of print_receipt_silent on the argument text.
platform::TextCommandHandler print_receipt_silent_text_handler(platform::MainThread& main_thread,
                                                               std::shared_ptr<PrintSystem> system);

}  // namespace korva::print
