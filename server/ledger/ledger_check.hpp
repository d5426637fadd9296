#pragma once
// The integrity check of a store database: every figure the ledger layer keeps equals the sum
// of its movements and stays within its floor, and (SQLite) the file itself is sound. Run by
// `korva-server check` and after every restore; read-only.
#include <soci/soci.h>

#include <cstdint>
#include <string>
#include <vector>

#include "db/database.hpp"

namespace korva::server::ledger {

struct CheckFinding {
  std::string check;     // what was checked, e.g. "members.balance_cents = Σ movements"
  std::int64_t bad = 0;  // rows that break it (0: the check passed)
  std::string detail{};  // the first few offending ids, or the database's own message
};

// Runs every check on `sql`; answers one finding per check, in a fixed order.
std::vector<CheckFinding> check_database(soci::session& sql, Dialect dialect);

// True when no finding names a bad row.
bool all_passed(const std::vector<CheckFinding>& findings);

}  // namespace korva::server::ledger
