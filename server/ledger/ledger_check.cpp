/*
 * Checks that each kept figure equals the sum of its movement rows and that figures stay within
 * their floors, by running fixed SQL queries that each select the ids of offending rows; on SQLite
 * it first adds the database's own page and foreign-key checks. check_database runs
 * sqlite_file_checks only for Dialect::kSqlite, then each entry of kInvariants in array order
 * through run, giving one CheckFinding per check. all_passed then reduces that list. Each finding
 * counts every offending row but lists at most kIdsShown of them in its detail.
 */
#include "ledger/ledger_check.hpp"

#include <string_view>

#include "db/row_reader.hpp"

namespace korva::server::ledger {
namespace {

// One invariant: `rows` selects the id of every row that breaks it (fixed text, no input).
struct Invariant {
  // Label copied into the finding; `rows` is a query whose first column is an offending row's id.
  std::string_view check;
  std::string_view rows;
};

// clang-format off
constexpr Invariant kInvariants[] = {
    {"members.balance_cents = Σ member_balance_movements.amount_cents",
     "SELECT m.id FROM members m WHERE m.balance_cents <> (SELECT COALESCE(SUM(b.amount_cents), 0) "
     "FROM member_balance_movements b WHERE b.member_id = m.id)"},
    {"members.integral = Σ member_points_movements.amount",
     "SELECT m.id FROM members m WHERE m.integral <> (SELECT COALESCE(SUM(p.amount), 0) "
     "FROM member_points_movements p WHERE p.member_id = m.id)"},
    {"members.total_* = Σ member_total_movements",
     "SELECT m.id FROM members m LEFT JOIN (SELECT member_id, SUM(recharge_cents) AS r, "
     "SUM(consume_cents) AS c, SUM(consume_times) AS t FROM member_total_movements "
     "GROUP BY member_id) s ON s.member_id = m.id WHERE m.total_recharge_cents <> COALESCE(s.r, 0) "
     "OR m.total_consume_cents <> COALESCE(s.c, 0) OR m.total_consume_times <> COALESCE(s.t, 0)"},
    {"member_card_items.current_number = Σ member_card_movements.amount (counted items)",
     "SELECT i.id FROM member_card_items i WHERE i.number_type = 1 AND i.current_number <> "
     "(SELECT COALESCE(SUM(v.amount), 0) FROM member_card_movements v "
     "WHERE v.member_card_item_id = i.id)"},
    {"member_cards.current_number = Σ member_card_movements.amount (shared totals)",
     "SELECT c.id FROM member_cards c WHERE c.type = 2 AND c.current_number <> "
     "(SELECT COALESCE(SUM(v.amount), 0) FROM member_card_movements v "
     "WHERE v.member_card_id = c.id AND v.member_card_item_id IS NULL)"},
    {"products.stock = Σ stock_movements (in − out)",
     "SELECT p.id FROM products p WHERE p.stock <> (SELECT COALESCE(SUM(CASE WHEN s.direction = "
     "'in' THEN s.quantity ELSE -s.quantity END), 0) FROM stock_movements s "
     "WHERE s.product_id = p.id)"},
    {"products.sales_count = Σ product_sales_movements.quantity",
     "SELECT p.id FROM products p WHERE p.sales_count <> (SELECT COALESCE(SUM(s.quantity), 0) "
     "FROM product_sales_movements s WHERE s.product_id = p.id)"},
    {"members: balance, points and totals not below zero",
     "SELECT id FROM members WHERE balance_cents < 0 OR integral < 0 OR total_recharge_cents < 0 "
     "OR total_consume_cents < 0 OR total_consume_times < 0"},
    {"held cards: counts not below zero",
     "SELECT id FROM member_card_items WHERE number_type = 1 AND current_number < 0"},
};
// clang-format on

constexpr std::size_t kIdsShown = 10;

// Counts every row the query returns in `bad` but appends only the first ten ids to `detail`; for
// example, 13 offending members give bad = 13 and ten ids separated by commas.
CheckFinding run(soci::session& sql, const Invariant& invariant) {
  CheckFinding finding{.check = std::string(invariant.check)};
  const soci::rowset<soci::row> rows = (sql.prepare << std::string(invariant.rows));
  for (const auto& row : rows) {
    // The pre-increment means the tenth row is still shown (bad becomes 10, which is not above 10)
    // while the eleventh and later rows are only counted.
    if (++finding.bad <= static_cast<std::int64_t>(kIdsShown)) {
      if (!finding.detail.empty()) finding.detail += ", ";
      finding.detail += "id " + std::to_string(RowReader(row).integer(0));
    }
  }
  return finding;
}

// SQLite's own check of the file (pages, indexes) and of the foreign keys.
std::vector<CheckFinding> sqlite_file_checks(soci::session& sql) {
  std::vector<CheckFinding> out;
  CheckFinding pages{.check = "SQLite integrity_check"};
  // SQLite answers a single "ok" row for a sound file and one message row per problem otherwise,
  // so skipping "ok" leaves `bad` at 0 when nothing is wrong.
  const soci::rowset<std::string> messages = (sql.prepare << "PRAGMA integrity_check");
  for (const auto& message : messages) {
    if (message == "ok") continue;
    if (++pages.bad <= static_cast<std::int64_t>(kIdsShown))
      pages.detail += (pages.detail.empty() ? "" : "; ") + message;
  }
  out.push_back(std::move(pages));
  CheckFinding keys{.check = "SQLite foreign_key_check"};
  // Each row names a violating row: column 0 is its table and column 1 is its row id, and both go
  // into the detail.
  const soci::rowset<soci::row> broken = (sql.prepare << "PRAGMA foreign_key_check");
  for (const auto& row : broken) {
    if (++keys.bad <= static_cast<std::int64_t>(kIdsShown)) {
      if (!keys.detail.empty()) keys.detail += ", ";
      keys.detail += RowReader(row).text(0) + " row " + std::to_string(RowReader(row).integer(1));
    }
  }
  out.push_back(std::move(keys));
  return out;
}

}  // namespace

// The SQLite findings come first, so the order is fixed per dialect: two file checks, then the
// nine invariants, or just the nine on other dialects.
std::vector<CheckFinding> check_database(soci::session& sql, Dialect dialect) {
  std::vector<CheckFinding> out;
  if (dialect == Dialect::kSqlite) out = sqlite_file_checks(sql);
  for (const auto& invariant : kInvariants) out.push_back(run(sql, invariant));
  return out;
}

// Looks only at `bad`, never at `detail`; an empty list counts as passed.
bool all_passed(const std::vector<CheckFinding>& findings) {
  for (const auto& finding : findings) {
    if (finding.bad != 0) return false;
  }
  return true;
}

}  // namespace korva::server::ledger
