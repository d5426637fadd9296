#pragma once
// Registers the printing commands, `list_printers` and `print_receipt_silent`, with the
// shell's command table. Printing goes through CUPS.
#include <memory>

#include "app/command_table.hpp"
#include "app/shell_context.hpp"
#include "print/bitmap_args.hpp"
#include "print/cups_print_system.hpp"
#include "print/print_commands.hpp"

namespace korva::app {

inline void register_print_commands(CommandTable& table, const ShellContext& ctx) {
  const std::shared_ptr<print::PrintSystem> system = print::make_cups_print_system();
  (void)table.add_sync(print::kListCommand, print::list_printers_handler(ctx.main_thread, system));
  (void)table.add_sync_text(print::kPrintCommand,
                            print::print_receipt_silent_text_handler(ctx.main_thread, system));
}

}  // namespace korva::app
