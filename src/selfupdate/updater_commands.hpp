/*
 * Declares the bridge command names and the functions that turn an Updater or a ProcessControl,
 * plus the shell context for thread hand-off, into CommandHandler callables.
 */
#pragma once
// The bridge commands of the client self-update and of process control.
#include "app/shell_context.hpp"
#include "platform/command_bridge.hpp"
#include "selfupdate/process_control.hpp"
#include "selfupdate/updater.hpp"

namespace korva::selfupdate {

// The .cpp also passes these names to CommandArgs, so argument errors quote the command.
inline constexpr const char* kCheckCommand = "updater_check";
inline constexpr const char* kInstallCommand = "updater_download_and_install";
inline constexpr const char* kEventsCommand = "updater_events";
inline constexpr const char* kRelaunchCommand = "process_relaunch";
inline constexpr const char* kExitCommand = "process_exit";

// {version, currentVersion, date, body}
nlohmann::ordered_json update_json(const OfferedUpdate& update);

// Each handler keeps references to its arguments, so the caller must keep them alive.
platform::CommandHandler check_handler(Updater& updater);
platform::CommandHandler install_handler(Updater& updater, const app::ShellContext& ctx);
platform::CommandHandler events_handler(const Updater& updater);
platform::CommandHandler relaunch_handler(ProcessControl& control, const app::ShellContext& ctx);
platform::CommandHandler exit_handler(ProcessControl& control, const app::ShellContext& ctx);

}  // namespace korva::selfupdate
