/*
 * Keeps the balance and points figures on members in step with their movement tables.
 * MemberFigureWriter prepares two statements once per writer: a conditional UPDATE … RETURNING
 * that moves the figure only if it stays at or above zero, and an INSERT of the movement row that
 * records the figure after the move. append rebinds the shared Bound fields and runs these two
 * statements in that order. append_balance and append_points build a one-off writer, while
 * reverse_balance and reverse_points net a source's movements per member and append their negation
 * through a single writer.
 */
#include "ledger/member_ledger.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/api_error.hpp"
#include "db/row_reader.hpp"

namespace korva::server::ledger {
namespace {

// Names spliced into the SQL text; they are compile-time constants, so no caller value reaches the
// statements by this path.
struct FigureTable {
  const char* member_column;  // the figure on members
  const char* table;
  const char* amount_column;
  const char* after_column;
  // Text of the refusal thrown when the figure would drop below zero.
  const char* short_message;
};

constexpr FigureTable kBalanceTable{"balance_cents", "member_balance_movements", "amount_cents",
                                    "balance_after_cents", "会员余额不足"};
constexpr FigureTable kPointsTable{"integral", "member_points_movements", "amount", "balance_after",
                                   "会员积分不足"};

// Any figure other than kBalance selects the points table.
const FigureTable& table_of(MemberFigure figure) {
  return figure == MemberFigure::kBalance ? kBalanceTable : kPointsTable;
}

// The net amount per member of the movements recorded under `source`, members in id order.
std::vector<std::pair<std::int64_t, std::int64_t>> net_by_member(soci::session& sql,
                                                                 const FigureTable& t,
                                                                 const StoreScope& store,
                                                                 const Source& source) {
  const long long brand_id = store.brand_id();
  const long long source_id = source.id;
  soci::rowset<soci::row> rows =
      (sql.prepare << std::string("SELECT member_id, SUM(") + t.amount_column + ") FROM " +
                          t.table +
                          " WHERE brand_id = :brand AND source_type = :type AND source_id = :id "
                          "GROUP BY member_id ORDER BY member_id",
       soci::use(brand_id, "brand"), soci::use(source.type, "type"), soci::use(source_id, "id"));
  std::vector<std::pair<std::int64_t, std::int64_t>> out;
  for (const auto& raw : rows) {
    const RowReader r(raw);
    // Members whose movements under the source already net to zero (for example +500 and then −500
    // from an earlier reversal) are dropped, so reversing the same source again moves nothing and
    // answers 0.
    if (r.integer(1) != 0) out.emplace_back(r.integer(0), r.integer(1));
  }
  return out;
}

// Appends the negation of each member's net, in member id order, and answers their sum: nets of
// +500 for member 3 and −200 for member 8 append −500 and +200 and answer −300. A refusal throws
// in the middle of the loop, with the earlier appends already made in the caller's transaction.
std::int64_t reverse(WriteTx& tx, MemberFigure figure, const StoreScope& store,
                     const Source& source, const Reversal& reversal, std::int64_t now) {
  const auto nets = net_by_member(tx.sql(), table_of(figure), store, source);
  if (nets.empty()) return 0;
  MemberFigureWriter writer(tx, figure);
  std::int64_t moved = 0;
  for (const auto& [member_id, net] : nets) {
    writer.append(
        store, member_id,
        {reversal.kind, -net, source.type, source.id, reversal.operator_id, reversal.remark}, now);
    moved -= net;
  }
  return moved;
}

}  // namespace

// Storage whose addresses the prepared statements keep; it sits behind a unique_ptr so those
// addresses stay fixed, and append only rewrites the fields before executing.
struct MemberFigureWriter::Bound {
  long long amount = 0;
  long long now = 0;
  long long member_id = 0;
  long long brand_id = 0;
  long long store_id = 0;
  long long after = 0;
  // Reset before each move, so a run that matches no row still reads as null and counts as not
  // moved.
  soci::indicator after_ind = soci::i_null;
  std::string kind;
  std::string source_type;
  long long source_id = 0;
  soci::indicator source_ind = soci::i_null;
  long long operator_id = 0;
  soci::indicator operator_ind = soci::i_null;
  std::string remark;
  std::optional<soci::statement> move;
  std::optional<soci::statement> record;
};

MemberFigureWriter::MemberFigureWriter(WriteTx& tx, MemberFigure figure)
    : tx_(tx), figure_(figure), bound_(std::make_unique<Bound>()) {
  const auto& t = table_of(figure);
  auto& b = *bound_;
  auto& sql = tx.sql();
  // Moves the figure and reads it back in one statement; the row lock (PostgreSQL) or the
  // write lock (SQLite) keeps concurrent movements of one member in order.
  const std::string column = t.member_column;
  // The amount is bound twice, as :amount and :amount2, because each named placeholder takes its
  // own binding. With a balance of 300 and an amount of −500, the check 300 − 500 ≥ 0 fails, so no
  // row updates and nothing is returned.
  b.move.emplace((sql.prepare << "UPDATE members SET " + column + " = " + column +
                                     " + :amount, updated_at = :now WHERE id = :member AND "
                                     "brand_id = :brand AND " +
                                     column + " + :amount2 >= 0 RETURNING " + column,
                  soci::use(b.amount, "amount"), soci::use(b.now, "now"),
                  soci::use(b.member_id, "member"), soci::use(b.brand_id, "brand"),
                  soci::use(b.amount, "amount2"), soci::into(b.after, b.after_ind)));
  // Binds :after to the value the move statement returned, so each row stores the figure after its
  // own movement.
  b.record.emplace(
      (sql.prepare << std::string("INSERT INTO ") + t.table +
                          " (brand_id, member_id, store_id, kind, " + t.amount_column + ", " +
                          t.after_column +
                          ", source_type, source_id, operator_id, remark, created_at) VALUES "
                          "(:brand, :member, :store, :kind, :amount, :after, :type, :source, "
                          ":operator, :remark, :now)",
       soci::use(b.brand_id, "brand"), soci::use(b.member_id, "member"),
       soci::use(b.store_id, "store"), soci::use(b.kind, "kind"), soci::use(b.amount, "amount"),
       soci::use(b.after, "after"), soci::use(b.source_type, "type"),
       soci::use(b.source_id, b.source_ind, "source"),
       soci::use(b.operator_id, b.operator_ind, "operator"), soci::use(b.remark, "remark"),
       soci::use(b.now, "now")));
}

MemberFigureWriter::~MemberFigureWriter() = default;

std::int64_t MemberFigureWriter::append(const StoreScope& store, std::int64_t member_id,
                                        const Movement& movement, std::int64_t now) {
  auto& b = *bound_;
  b.amount = movement.amount;
  b.now = now;
  b.member_id = member_id;
  b.brand_id = store.brand_id();
  b.store_id = store.store_id();
  b.after_ind = soci::i_null;
  // Counts as moved only when execute fetched a row and the RETURNING value came back non-null.
  const bool moved = b.move->execute(true) && b.after_ind == soci::i_ok;
  if (moved) b.move->fetch();  // step past the row: the statement is done
  // No updated row means either the brand has no such member or the floor would be broken; the
  // count tells these two apart.
  if (!moved) {
    long long found = 0;
    tx_.sql() << "SELECT COUNT(*) FROM members WHERE id = :member AND brand_id = :brand",
        soci::use(b.member_id, "member"), soci::use(b.brand_id, "brand"), soci::into(found);
    if (found == 0) throw not_found("会员不存在");
    throw refused(table_of(figure_).short_message);
  }
  // The movement fields are bound only after the figure has moved, so a refusal writes no row.
  b.kind = movement.kind;
  b.source_type = movement.source_type;
  // An absent source id is bound as SQL NULL through the indicator; the 0 is only a placeholder
  // value.
  b.source_id = movement.source_id.value_or(0);
  b.source_ind = movement.source_id ? soci::i_ok : soci::i_null;
  b.operator_id = movement.operator_id.value_or(0);
  b.operator_ind = movement.operator_id ? soci::i_ok : soci::i_null;
  b.remark = movement.remark;
  b.record->execute(true);
  return b.after;
}

// Prepares both statements on every call, so a long run of rows is better served by keeping one
// MemberFigureWriter.
std::int64_t append_balance(WriteTx& tx, const StoreScope& store, std::int64_t member_id,
                            const Movement& movement, std::int64_t now) {
  MemberFigureWriter writer(tx, MemberFigure::kBalance);
  return writer.append(store, member_id, movement, now);
}

std::int64_t append_points(WriteTx& tx, const StoreScope& store, std::int64_t member_id,
                           const Movement& movement, std::int64_t now) {
  MemberFigureWriter writer(tx, MemberFigure::kPoints);
  return writer.append(store, member_id, movement, now);
}

// Points use the same path through reverse, differing only in the table.
std::int64_t reverse_balance(WriteTx& tx, const StoreScope& store, const Source& source,
                             const Reversal& reversal, std::int64_t now) {
  return reverse(tx, MemberFigure::kBalance, store, source, reversal, now);
}

std::int64_t reverse_points(WriteTx& tx, const StoreScope& store, const Source& source,
                            const Reversal& reversal, std::int64_t now) {
  return reverse(tx, MemberFigure::kPoints, store, source, reversal, now);
}

}  // namespace korva::server::ledger
