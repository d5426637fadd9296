/*
 * Opens the configured database and returns 0 when report_integrity, given stdout, succeeds,
 * otherwise 1.
 */
#include <iostream>

#include "cli/commands.hpp"
#include "cli/integrity.hpp"
#include "cli/open_database.hpp"

namespace korva::server::cli {

int check(const DbOptions& options) {
  auto db = open_database(options, 1);
  if (!db) return 1;
  return report_integrity(*db, std::cout) ? 0 : 1;
}

}  // namespace korva::server::cli
