/*
 * Connects the bridge's printing commands to the print system through the main thread. Each
 * handler decodes its arguments on the calling thread, then list_printers or print_receipt_silent
 * passes the PrintSystem work to MainThread::call with a wait limit. The work posted there first
 * checks that it is running on the main thread. A decoding error is answered with reply.fail. A
 * print failure, including a failed hand-over or a timeout, comes back as a PrintOutcome answered
 * with reply.ok.
 */
#include "print/print_commands.hpp"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "print/bitmap_args.hpp"
#include "print/bitmap_text.hpp"
#include "print/messages.hpp"
#include "print/print_job.hpp"

namespace korva::print {
namespace {

// A job that finds itself on another thread is a bug in the caller, not a print failure.
void require_main_thread(const platform::MainThread& main_thread) {
  // Aborts rather than returning an error, because no cashier's message fits this case.
  if (!main_thread.is_current()) {
    std::fputs("printing callback must run on the main thread\n", stderr);
    std::abort();
  }
}

// The cashier's text for a job that did not come back.
std::string not_answered(const platform::MainThreadError& error) {
  // Only a dispatch failure carries detail; every other kind is reported as the timeout message.
  if (error.kind == platform::MainThreadFailure::kDispatch) {
    return prefixed(messages::kHandOverFailedPrefix, error.detail).message;
  }
  return std::string(messages::kTimedOut);
}

}  // namespace

Result<std::vector<std::string>> list_printers(platform::MainThread& main_thread,
                                               PrintSystem& system,
                                               std::chrono::milliseconds wait) {
  auto names = main_thread.call(
      [&main_thread, &system] {
        require_main_thread(main_thread);
        return system.printer_names();
      },
      wait);
  if (!names.ok()) return fail(not_answered(names.error()));
  return std::move(names).value();
}

PrintOutcome print_receipt_silent(platform::MainThread& main_thread, PrintSystem& system,
                                  ReceiptBitmap bitmap, std::chrono::milliseconds wait) {
  auto printer = chosen_printer(bitmap.printer_name);
  // A missing printer is caught before anything is handed to the main thread.
  if (!printer) return failed(std::string(messages::kNoPrinterChosen));

  // Owned by the job, which may outlive this call when the wait gives up on it.
  auto job =
      std::make_shared<PrintJob>(PrintJob{std::move(bitmap.pixels), bitmap.width, bitmap.height,
                                          bitmap.height_mm, std::move(*printer)});
  auto result = main_thread.call(
      [job, &main_thread, &system] {
        require_main_thread(main_thread);
        // Moves out of the job, which holds because the posted work runs at most once.
        return run_print_job(system, std::move(*job));
      },
      wait);
  if (!result.ok()) return failed(not_answered(result.error()));
  const Status& status = result.value();
  // A failed status already holds the cashier's message from run_print_job.
  return status ? succeeded() : failed(status.error());
}

nlohmann::ordered_json outcome_json(const PrintOutcome& outcome) {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["ok"] = outcome.ok;
  json["message"] = outcome.message;
  return json;
}

platform::CommandHandler list_printers_handler(platform::MainThread& main_thread,
                                               std::shared_ptr<PrintSystem> system) {
  // main_thread is held by reference; the shared_ptr keeps the print system alive as long as any
  // copy of the handler exists.
  return [&main_thread, system = std::move(system)](const nlohmann::json&,
                                                    const platform::Reply& reply) {
    auto names = list_printers(main_thread, *system);
    if (!names) {
      reply.fail(names.error());
      return;
    }
    reply.ok(nlohmann::ordered_json(*names));
  };
}

platform::CommandHandler print_receipt_silent_handler(platform::MainThread& main_thread,
                                                      std::shared_ptr<PrintSystem> system) {
  return [&main_thread, system = std::move(system)](const nlohmann::json& args,
                                                    const platform::Reply& reply) {
    // A decoding error goes out through reply.fail, while print failures arrive as reply.ok with
    // "ok" false.
    auto bitmap = decode_receipt_bitmap(args);
    if (!bitmap) {
      reply.fail(bitmap.error());
      return;
    }
    reply.ok(outcome_json(print_receipt_silent(main_thread, *system, std::move(*bitmap))));
  };
}

void print_receipt_silent_text(platform::MainThread& main_thread, PrintSystem& system,
                               std::string_view args_json, const platform::Reply& reply) {
  // The fast reader runs first, so plain argument text is never built into a general JSON
  // document.
  auto bitmap = decode_receipt_bitmap_text(args_json);
  if (!bitmap) {
    reply.fail(bitmap.error());
    return;
  }
  reply.ok(outcome_json(print_receipt_silent(main_thread, system, std::move(*bitmap))));
}

platform::TextCommandHandler print_receipt_silent_text_handler(
    platform::MainThread& main_thread, std::shared_ptr<PrintSystem> system) {
  return [&main_thread, system = std::move(system)](std::string_view args_json,
                                                    const platform::Reply& reply) {
    print_receipt_silent_text(main_thread, *system, args_json, reply);
  };
}

}  // namespace korva::print
