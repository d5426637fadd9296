/*
 * Runs the ledger checks over one pooled session and writes a line per finding: "ok" when its bad
 * count is zero, else FAILED with the count and detail. A summary line follows, and any exception
 * is logged and counts as not passed.
 */
#include "cli/integrity.hpp"

#include <spdlog/spdlog.h>

#include "ledger/ledger_check.hpp"

namespace korva::server::cli {

bool report_integrity(Database& db, std::ostream& out) {
  try {
    soci::session sql(db.pool());
    const auto findings = ledger::check_database(sql, db.dialect());
    for (const auto& finding : findings) {
      if (finding.bad == 0) {
        out << "ok      " << finding.check << "\n";
      } else {
        out << "FAILED  " << finding.check << ": " << finding.bad << " (" << finding.detail
            << ")\n";
      }
    }
    const bool passed = ledger::all_passed(findings);
    out << (passed ? "数据检查通过" : "数据检查未通过") << "\n";
    return passed;
  } catch (const std::exception& e) {
    spdlog::error("数据检查失败：{}", e.what());
    return false;
  }
}

}  // namespace korva::server::cli
