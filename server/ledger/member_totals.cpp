/*
 * Keeps each member's running totals (recharge cents, consume cents, consume times) and consume
 * dates in step with member_total_movements. add_member_totals applies the three deltas through a
 * conditional UPDATE that refuses if any total would drop below zero, then inserts the movement
 * row. reverse_member_totals sums a source's rows per member and passes the negated sums back
 * through add_member_totals, so a reversal is itself recorded as a movement.
 */
#include "ledger/member_totals.hpp"

#include <vector>

#include "core/api_error.hpp"
#include "db/row_reader.hpp"

namespace korva::server::ledger {

void add_member_totals(WriteTx& tx, const StoreScope& store, std::int64_t member_id,
                       const TotalsMove& move, std::int64_t now) {
  auto& sql = tx.sql();
  const long long brand_id = store.brand_id();
  const long long store_id = store.store_id();
  const long long member = member_id;
  const long long recharge = move.recharge_cents;
  const long long consume = move.consume_cents;
  const long long times = move.consume_times;
  const long long at = move.occurred_at;
  const long long updated = now;
  std::string text =
      "UPDATE members SET total_recharge_cents = total_recharge_cents + :recharge, "
      "total_consume_cents = total_consume_cents + :consume, total_consume_times = "
      "total_consume_times + :times, updated_at = :now";
  // The dates change only when times > 0: first_consume_at moves earlier and last_consume_at moves
  // later, so with first at 100, last at 200 and at = 150 both stay as they are. Reversals pass
  // negative times and never touch the dates.
  if (times > 0) {
    text +=
        ", first_consume_at = CASE WHEN first_consume_at IS NULL OR first_consume_at > :at1 "
        "THEN :at2 ELSE first_consume_at END, last_consume_at = CASE WHEN last_consume_at IS "
        "NULL OR last_consume_at < :at3 THEN :at4 ELSE last_consume_at END";
  }
  text +=
      " WHERE id = :member AND brand_id = :brand AND total_recharge_cents + :recharge2 >= 0 AND "
      "total_consume_cents + :consume2 >= 0 AND total_consume_times + :times2 >= 0";
  // The bindings must match the built text, so :at1 to :at4 are bound only when the CASE clauses
  // were appended.
  soci::details::prepare_temp_type prepared = (sql.prepare << text);
  prepared, soci::use(recharge, "recharge"), soci::use(consume, "consume"),
      soci::use(times, "times"), soci::use(updated, "now");
  if (times > 0) {
    prepared, soci::use(at, "at1"), soci::use(at, "at2"), soci::use(at, "at3"),
        soci::use(at, "at4");
  }
  prepared, soci::use(member, "member"), soci::use(brand_id, "brand"),
      soci::use(recharge, "recharge2"), soci::use(consume, "consume2"), soci::use(times, "times2");
  soci::statement update(prepared);
  update.execute(true);
  // Zero affected rows means either the member is missing or a total would go negative, for
  // example total_consume_times of 2 with times of −3.
  if (update.get_affected_rows() == 0) {
    long long found = 0;
    sql << "SELECT COUNT(*) FROM members WHERE id = :member AND brand_id = :brand",
        soci::use(member, "member"), soci::use(brand_id, "brand"), soci::into(found);
    if (found == 0) throw not_found("会员不存在");
    throw refused("会员累计数据不足");
  }
  // An absent source id is stored as NULL through the indicator.
  const long long source_id = move.source_id.value_or(0);
  soci::indicator source_ind = move.source_id ? soci::i_ok : soci::i_null;
  // The movement row is written only after the update succeeded, so a refusal leaves no row
  // behind.
  sql << "INSERT INTO member_total_movements (brand_id, member_id, store_id, recharge_cents, "
         "consume_cents, consume_times, occurred_at, source_type, source_id, created_at) VALUES "
         "(:brand, :member, :store, :recharge, :consume, :times, :at, :type, :source, :now)",
      soci::use(brand_id, "brand"), soci::use(member, "member"), soci::use(store_id, "store"),
      soci::use(recharge, "recharge"), soci::use(consume, "consume"), soci::use(times, "times"),
      soci::use(at, "at"), soci::use(move.source_type, "type"),
      soci::use(source_id, source_ind, "source"), soci::use(updated, "now");
}

void reverse_member_totals(WriteTx& tx, const StoreScope& store, const Source& source,
                           std::int64_t now) {
  const long long brand_id = store.brand_id();
  const long long source_id = source.id;
  struct Net {
    std::int64_t member_id;
    TotalsMove move;
  };
  std::vector<Net> nets;
  {
    soci::rowset<soci::row> rows =
        (tx.sql().prepare
             << "SELECT member_id, SUM(recharge_cents), SUM(consume_cents), SUM(consume_times) "
                "FROM member_total_movements WHERE brand_id = :brand AND source_type = :type "
                "AND source_id = :id GROUP BY member_id ORDER BY member_id",
         soci::use(brand_id, "brand"), soci::use(source.type, "type"), soci::use(source_id, "id"));
    for (const auto& raw : rows) {
      const RowReader r(raw);
      // Members whose sums are all zero, such as an already reversed source, are skipped, so
      // repeating a reversal changes nothing.
      if (r.integer(1) == 0 && r.integer(2) == 0 && r.integer(3) == 0) continue;
      nets.push_back({r.integer(0),
                      {.recharge_cents = -r.integer(1),
                       .consume_cents = -r.integer(2),
                       .consume_times = -r.integer(3),
                       .occurred_at = now,
                       .source_type = source.type,
                       .source_id = source.id}});
    }
  }
  // Members are handled in id order; a refusal throws after the earlier members have already been
  // updated in the transaction.
  for (const auto& net : nets) add_member_totals(tx, store, net.member_id, net.move, now);
}

}  // namespace korva::server::ledger
