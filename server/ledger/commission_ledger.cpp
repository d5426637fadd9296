/*
 * Writes staff earnings and their reversal as commission_records rows. record_commissions inserts
 * one "deal" row per order line and credited staff member. reverse_commissions copies the order's
 * unreversed "deal" rows, figures negated, as "refund" rows in a single INSERT … SELECT.
 */
#include "ledger/commission_ledger.hpp"

namespace korva::server::ledger {
namespace {

constexpr const char* kDeal = "deal";
constexpr const char* kReversed = "refund";

}  // namespace

void record_commissions(WriteTx& tx, const StoreScope& store, std::int64_t order_id,
                        const std::vector<LineEarnings>& lines, std::int64_t now) {
  auto& sql = tx.sql();
  const std::int64_t store_id = store.store_id();
  // A named std::string because soci::use binds an lvalue; the kind is the same for every row
  // written here.
  const std::string kind_text = kDeal;
  for (const auto& line : lines) {
    for (const auto& staff : line.staff) {
      // A missing job is stored as NULL through job_ind; the 0 beside it is never written.
      const std::int64_t job_id = staff.job_id.value_or(0);
      soci::indicator job_ind = staff.job_id ? soci::i_ok : soci::i_null;
      // The two flags are stored as 0 or 1.
      const int is_appoint = staff.is_appoint ? 1 : 0;
      const int is_manual = staff.is_manual ? 1 : 0;
      // Placeholders are bound by position in the order they appear, so the use() list must follow
      // the column order of the statement.
      sql << "INSERT INTO commission_records (store_id, order_id, order_line_id, staff_id, "
             "job_id, configurable_type, configurable_id, kind, performance_cents, "
             "commission_cents, appoint_commission_cents, is_appoint, is_manual, created_at) "
             "VALUES (:s, :o, :l, :st, :j, :t, :c, :k, :p, :m, :a, :ia, :im, :at)",
          soci::use(store_id), soci::use(order_id), soci::use(line.order_line_id),
          soci::use(staff.staff_id), soci::use(job_id, job_ind), soci::use(line.kind),
          soci::use(line.object_id), soci::use(kind_text), soci::use(staff.performance_cents),
          soci::use(staff.commission_cents), soci::use(staff.appoint_commission_cents),
          soci::use(is_appoint), soci::use(is_manual), soci::use(now);
    }
  }
}

std::int64_t reverse_commissions(WriteTx& tx, const StoreScope& store, std::int64_t order_id,
                                 std::int64_t now) {
  auto& sql = tx.sql();
  const std::int64_t store_id = store.store_id();
  // Held as strings so they can be bound; reversed is bound twice because :refund and :refund2 are
  // separate positional placeholders.
  const std::string deal = kDeal;
  const std::string reversed = kReversed;
  // One statement: the unique index (order_line_id, staff_id, kind) lets a line's earnings be
  // reversed only once, even by two refunds at the same moment.
  soci::statement st =
      (sql.prepare << "INSERT INTO commission_records (store_id, order_id, order_line_id, "
                      "staff_id, job_id, configurable_type, configurable_id, kind, "
                      "performance_cents, commission_cents, appoint_commission_cents, "
                      "is_appoint, is_manual, created_at) "
                      "SELECT d.store_id, d.order_id, d.order_line_id, d.staff_id, d.job_id, "
                      "d.configurable_type, d.configurable_id, :refund, -d.performance_cents, "
                      "-d.commission_cents, -d.appoint_commission_cents, d.is_appoint, "
                      "d.is_manual, :now FROM commission_records d "
                      "WHERE d.store_id = :s AND d.order_id = :o AND d.kind = :deal "
                      "AND NOT EXISTS (SELECT 1 FROM commission_records r WHERE "
                      "r.order_line_id = d.order_line_id AND r.staff_id = d.staff_id AND "
                      "r.kind = :refund2) ORDER BY d.id",
       soci::use(reversed), soci::use(now), soci::use(store_id), soci::use(order_id),
       soci::use(deal), soci::use(reversed));
  // The whole copy runs in this one execute. Example: an order with two lines, each credited to
  // two staff members, writes four refund rows the first time and 0 afterwards. From then on each
  // line and staff pair already has a refund row.
  st.execute(true);
  return st.get_affected_rows();
}

}  // namespace korva::server::ledger
