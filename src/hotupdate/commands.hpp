#pragma once
// Registers the interface update commands, `check_frontend_update` and
// `apply_frontend_update` (both tasks on the async runtime), and hands the automatic update
// at start to the start-up step.
#include "app/command_table.hpp"
#include "app/shell_context.hpp"
#include "hotupdate/update_commands.hpp"

namespace korva::app {

inline void register_update_commands(CommandTable& table, ShellContext& ctx) {
  (void)table.add_async(hotupdate::kCheckCommand, hotupdate::check_frontend_update_handler(ctx));
  (void)table.add_async(hotupdate::kApplyCommand, hotupdate::apply_frontend_update_handler(ctx));
  ctx.auto_update = hotupdate::auto_update_task(ctx);
}

}  // namespace korva::app
