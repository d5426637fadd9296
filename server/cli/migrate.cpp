/*
 * open_database already applies migrations, so opening is the whole command; failure exits 1.
 */
#include "cli/commands.hpp"
#include "cli/open_database.hpp"

namespace korva::server::cli {

int migrate(const DbOptions& options) { return open_database(options, 1) ? 0 : 1; }

}  // namespace korva::server::cli
