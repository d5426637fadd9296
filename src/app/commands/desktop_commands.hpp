#pragma once
// The shell's own commands: desktop_info and rollback_frontend.
#include <nlohmann/json.hpp>

#include "app/command_table.hpp"
#include "app/config.hpp"
#include "app/env.hpp"
#include "app/log.hpp"
#include "app/shell_context.hpp"
#include "frontend/frontend_state.hpp"
#include "korva/result.hpp"

namespace korva::app {

// The desktop information object, members in this order: app_version, builtin_version,
// active_version, current_version, update_base, hot_root, platform.
nlohmann::ordered_json desktop_info(const AppConfig& config, const frontend::FrontendState& state,
                                    const Environment& env);

// Deletes the marker `current.json` of the hot-update root (when anything is there), clears
// the active hot source and logs it. On a failed delete nothing changes and the error is
// "删除版本标记失败：" + the system's text.
Status rollback_frontend(frontend::FrontendState& state, LogSink& log);

void register_desktop_commands(CommandTable& table, const ShellContext& ctx);

}  // namespace korva::app
