#include "areas/member/member_ledger.hpp"

#include "areas/member/sql_query.hpp"
#include "core/api_error.hpp"
#include "db/row_reader.hpp"

namespace korva::server::member {
namespace {

struct LedgerTable {
  const char* member_column;  // the figure on members
  const char* table;
  const char* amount_column;
  const char* after_column;
  const char* short_message;
};

constexpr LedgerTable kBalance{"balance_cents", "member_balance_movements", "amount_cents",
                               "balance_after_cents", "会员余额不足"};
constexpr LedgerTable kPoints{"integral", "member_points_movements", "amount", "balance_after",
                              "会员积分不足"};

std::int64_t append(soci::session& sql, const LedgerTable& ledger, const StoreScope& store,
                    std::int64_t member_id, const Movement& movement, std::int64_t now) {
  // Moves the figure and reads it back in one statement; the row lock (PostgreSQL) or the
  // write lock (SQLite) keeps concurrent movements of one member in order.
  SqlQuery move(std::string("UPDATE members SET ") + ledger.member_column + " = " +
                ledger.member_column + " + ");
  move.value(movement.amount).add(", updated_at = ").value(now);
  move.add(" WHERE id = ").value(member_id).add(" AND brand_id = ").value(store.brand_id());
  move.add(" AND ").add(ledger.member_column).add(" + ").value(movement.amount).add(" >= 0");
  move.add(" RETURNING ").add(ledger.member_column);
  std::optional<std::int64_t> after;
  for (const auto& row : move.rows(sql)) after = RowReader(row).integer(0);
  if (!after) {
    SqlQuery exists("SELECT COUNT(*) FROM members WHERE id = ");
    exists.value(member_id).add(" AND brand_id = ").value(store.brand_id());
    if (exists.integer(sql) == 0) throw not_found("会员不存在");
    throw refused(ledger.short_message);
  }

  const long long brand_id = store.brand_id();
  const long long store_id = store.store_id();
  const long long member = member_id;
  const long long amount = movement.amount;
  const long long balance_after = *after;
  soci::indicator source_ind = movement.source_id ? soci::i_ok : soci::i_null;
  const long long source_id = movement.source_id.value_or(0);
  soci::indicator operator_ind = movement.operator_id ? soci::i_ok : soci::i_null;
  const long long operator_id = movement.operator_id.value_or(0);
  const long long at = now;
  sql << std::string("INSERT INTO ") + ledger.table + " (brand_id, member_id, store_id, kind, " +
             ledger.amount_column + ", " + ledger.after_column +
             ", source, source_id, operator_id, remark, created_at) "
             "VALUES (:b, :m, :s, :k, :a, :after, :src, :sid, :op, :r, :t)",
      soci::use(brand_id), soci::use(member), soci::use(store_id), soci::use(movement.kind),
      soci::use(amount), soci::use(balance_after), soci::use(movement.source),
      soci::use(source_id, source_ind), soci::use(operator_id, operator_ind),
      soci::use(movement.remark), soci::use(at);
  return *after;
}

}  // namespace

std::int64_t append_balance(soci::session& sql, const StoreScope& store, std::int64_t member_id,
                            const Movement& movement, std::int64_t now) {
  return append(sql, kBalance, store, member_id, movement, now);
}

std::int64_t append_points(soci::session& sql, const StoreScope& store, std::int64_t member_id,
                           const Movement& movement, std::int64_t now) {
  return append(sql, kPoints, store, member_id, movement, now);
}

}  // namespace korva::server::member
