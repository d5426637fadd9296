#pragma once
#include "app/command_table.hpp"
#include "app/shell_context.hpp"

namespace korva::app {

// Calls the registration function of every command module linked into this build.
void register_all_commands(CommandTable& table, ShellContext& ctx);

}  // namespace korva::app
