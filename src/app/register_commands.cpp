#include "app/register_commands.hpp"

#include "app/commands/desktop_commands.hpp"
#include "app/commands/server_address_commands.hpp"

// A command module announces itself with a compile definition on its library target
// (INTERFACE, so that it reaches this file through linking).
#if defined(KORVA_HAVE_PRINT_COMMANDS)
#include "print/commands.hpp"
#endif
#if defined(KORVA_HAVE_UPDATE_COMMANDS)
#include "hotupdate/commands.hpp"
#endif
#if defined(KORVA_HAVE_SELFUPDATE_COMMANDS)
#include "selfupdate/commands.hpp"
#endif

namespace korva::app {

void register_all_commands(CommandTable& table, ShellContext& ctx) {
  register_desktop_commands(table, ctx);
  register_server_address_commands(table, ctx);
#if defined(KORVA_HAVE_PRINT_COMMANDS)
  register_print_commands(table, ctx);
#endif
#if defined(KORVA_HAVE_UPDATE_COMMANDS)
  register_update_commands(table, ctx);
#endif
#if defined(KORVA_HAVE_SELFUPDATE_COMMANDS)
  register_selfupdate_commands(table, ctx);
#endif
}

}  // namespace korva::app
