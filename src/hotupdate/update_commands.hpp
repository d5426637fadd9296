#pragma once
// The bridge handlers of the update commands, over the shell's context.
#include "app/shell_context.hpp"
#include "hotupdate/update_service.hpp"
#include "platform/command_bridge.hpp"

namespace korva::hotupdate {

inline constexpr const char* kCheckCommand = "check_frontend_update";
inline constexpr const char* kApplyCommand = "apply_frontend_update";

// Resolves to null or the manifest (members in their fixed order), or rejects with the
// check's message. Runs as a task on the async runtime.
platform::CommandHandler check_frontend_update_handler(const app::ShellContext& ctx);

// Resolves to the installed version text, or rejects with the install's message. Runs as a
// task on the async runtime; the install itself goes to the blocking pool.
platform::CommandHandler apply_frontend_update_handler(const app::ShellContext& ctx);

// The automatic update at start, for ShellContext::auto_update.
std::function<void()> auto_update_task(const app::ShellContext& ctx);

}  // namespace korva::hotupdate
