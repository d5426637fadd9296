/*
 * Keeps a member's balance or points figure and its movement rows in step. A LedgerWriter picks
 * one of two table descriptions and prepares two statements: an UPDATE that moves the figure only
 * while it stays at or above zero and returns the new figure, and an INSERT that records the
 * movement. append writes the shared Bound fields the statements are bound to, runs the update,
 * and only when it succeeds runs the insert with the figure after. append_balance and
 * append_points build a writer for a single movement.
 */
#include "areas/member/member_ledger.hpp"

#include <optional>
#include <string>

#include "areas/member/sql_query.hpp"
#include "core/api_error.hpp"
#include "db/row_reader.hpp"

namespace korva::server::member {
namespace {

// The column and table names one ledger uses, pasted into the statement text, plus the message
// thrown when a movement would take the figure below zero.
struct LedgerTable {
  const char* member_column;  // the figure on members
  const char* table;
  const char* amount_column;
  const char* after_column;
  const char* short_message;
};

// The balance moves members.balance_cents and the points move members.integral; each has its own
// movements table with differently named amount and after columns.
constexpr LedgerTable kBalance{"balance_cents", "member_balance_movements", "amount_cents",
                               "balance_after_cents", "会员余额不足"};
constexpr LedgerTable kPoints{"integral", "member_points_movements", "amount", "balance_after",
                              "会员积分不足"};

}  // namespace

// The variables both prepared statements are bound to by reference. append overwrites them before
// each execute, so they must stay at one address for the writer's life, which the unique_ptr
// gives. The indicator fields carry NULL binds, and after_ind tells whether the UPDATE returned a
// row.
struct LedgerWriter::Bound {
  long long amount = 0;
  long long now = 0;
  long long member_id = 0;
  long long brand_id = 0;
  long long store_id = 0;
  long long after = 0;
  soci::indicator after_ind = soci::i_null;
  std::string kind;
  std::string source;
  long long source_id = 0;
  soci::indicator source_ind = soci::i_null;
  long long operator_id = 0;
  soci::indicator operator_ind = soci::i_null;
  std::string remark;
  std::optional<soci::statement> move;
  std::optional<soci::statement> record;
};

LedgerWriter::LedgerWriter(soci::session& sql, Ledger ledger)
    : sql_(sql), ledger_(ledger), bound_(std::make_unique<Bound>()) {
  const auto& t = ledger == Ledger::kBalance ? kBalance : kPoints;
  auto& b = *bound_;
  // Moves the figure and reads it back in one statement; the row lock (PostgreSQL) or the
  // write lock (SQLite) keeps concurrent movements of one member in order.
  const std::string column = t.member_column;
  // The amount is bound twice, as amount and amount2, because each named placeholder takes its own
  // use. The guard matches no row when the figure would go negative: a balance of 500 with amount
  // -800 gives -300 < 0, so nothing is updated and nothing is returned.
  b.move.emplace((sql.prepare << "UPDATE members SET " + column + " = " + column +
                                     " + :amount, updated_at = :now WHERE id = :member AND "
                                     "brand_id = :brand AND " +
                                     column + " + :amount2 >= 0 RETURNING " + column,
                  soci::use(b.amount, "amount"), soci::use(b.now, "now"),
                  soci::use(b.member_id, "member"), soci::use(b.brand_id, "brand"),
                  soci::use(b.amount, "amount2"), soci::into(b.after, b.after_ind)));
  // The binds are positional, in the order of the VALUES list. after comes from b.after, which the
  // UPDATE has just filled.
  b.record.emplace(
      (sql.prepare << std::string("INSERT INTO ") + t.table +
                          " (brand_id, member_id, store_id, kind, " + t.amount_column + ", " +
                          t.after_column +
                          ", source, source_id, operator_id, remark, created_at) "
                          "VALUES (:b, :m, :s, :k, :a, :after, :src, :sid, :op, :r, :t)",
       soci::use(b.brand_id), soci::use(b.member_id), soci::use(b.store_id), soci::use(b.kind),
       soci::use(b.amount), soci::use(b.after), soci::use(b.source),
       soci::use(b.source_id, b.source_ind), soci::use(b.operator_id, b.operator_ind),
       soci::use(b.remark), soci::use(b.now)));
}

LedgerWriter::~LedgerWriter() = default;

std::int64_t LedgerWriter::append(const StoreScope& store, std::int64_t member_id,
                                  const Movement& movement, std::int64_t now) {
  auto& b = *bound_;
  b.amount = movement.amount;
  b.now = now;
  b.member_id = member_id;
  b.brand_id = store.brand_id();
  b.store_id = store.store_id();
  b.after_ind = soci::i_null;
  // after_ind is reset to null first so that an i_ok left over from the previous append cannot
  // pass as a returned row.
  const bool moved = b.move->execute(true) && b.after_ind == soci::i_ok;
  if (moved) b.move->fetch();  // step past the row: the statement is done
  // No returned row means either the brand has no such member or the guard refused. The count
  // tells these apart, so a missing member is not_found and an existing one is refused.
  if (!moved) {
    SqlQuery exists("SELECT COUNT(*) FROM members WHERE id = ");
    exists.value(member_id).add(" AND brand_id = ").value(store.brand_id());
    if (exists.integer(sql_) == 0) throw not_found("会员不存在");
    throw refused((ledger_ == Ledger::kBalance ? kBalance : kPoints).short_message);
  }
  // The movement fields are copied in only after the figure has moved. Optional ids become NULL
  // through their indicators, with 0 as the unused value.
  b.kind = movement.kind;
  b.source = movement.source;
  b.source_id = movement.source_id.value_or(0);
  b.source_ind = movement.source_id ? soci::i_ok : soci::i_null;
  b.operator_id = movement.operator_id.value_or(0);
  b.operator_ind = movement.operator_id ? soci::i_ok : soci::i_null;
  b.remark = movement.remark;
  b.record->execute(true);
  return b.after;
}

// Builds and prepares a fresh writer on every call; a caller with many movements on one session
// keeps one LedgerWriter instead.
std::int64_t append_balance(soci::session& sql, const StoreScope& store, std::int64_t member_id,
                            const Movement& movement, std::int64_t now) {
  LedgerWriter writer(sql, Ledger::kBalance);
  return writer.append(store, member_id, movement, now);
}

std::int64_t append_points(soci::session& sql, const StoreScope& store, std::int64_t member_id,
                           const Movement& movement, std::int64_t now) {
  LedgerWriter writer(sql, Ledger::kPoints);
  return writer.append(store, member_id, movement, now);
}

}  // namespace korva::server::member
