#pragma once
#include <ostream>

#include "db/database.hpp"

namespace korva::server::cli {

// Runs the integrity check on `db` and prints one line per check; true when all passed.
bool report_integrity(Database& db, std::ostream& out);

}  // namespace korva::server::cli
