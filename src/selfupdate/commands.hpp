/*
 * Hands one shared updater to every self-update handler, and the process-wide control object to
 * the relaunch and exit handlers. The executable path is captured before the updater is built
 * because the updater's settings record that path as the installed file.
 */
#pragma once
// Registers the client self-update commands (`updater_check`, `updater_download_and_install`,
// `updater_events`) and the process commands (`process_relaunch`, `process_exit`), all tasks
// on the async runtime. Self-update first, then process control.
#include "app/command_table.hpp"
#include "app/config.hpp"
#include "app/shell_context.hpp"
#include "selfupdate/public_key.hpp"
#include "selfupdate/updater_commands.hpp"

namespace korva::app {

inline void register_selfupdate_commands(CommandTable& table, ShellContext& ctx) {
  auto& control = selfupdate::ProcessControl::instance();
  control.capture_executable();
  // A function-local static is built on the first call only, so a later registration reuses the
  // first context's environment and config values; it lives until the program ends.
  static selfupdate::Updater updater(
      ctx.env, selfupdate::UpdaterSettings{
                   .current_version = ctx.config.version,
                   .platform = platform_name(),
                   .default_endpoint = ctx.config.self_update_endpoint,
                   .public_key = std::string(selfupdate::builtin_public_key()),
                   .installed = control.executable(),
               });
  (void)table.add_async(selfupdate::kCheckCommand, selfupdate::check_handler(updater));
  (void)table.add_async(selfupdate::kInstallCommand, selfupdate::install_handler(updater, ctx));
  (void)table.add_async(selfupdate::kEventsCommand, selfupdate::events_handler(updater));
  (void)table.add_async(selfupdate::kRelaunchCommand, selfupdate::relaunch_handler(control, ctx));
  (void)table.add_async(selfupdate::kExitCommand, selfupdate::exit_handler(control, ctx));
}

}  // namespace korva::app
