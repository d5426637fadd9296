/*
 * Stores commission rules in the commission_rules table, keyed by store, object kind, object and
 * job, and keeps the store's appoint switch in the store settings. object_rules is the one reader;
 * rules_by_job and replace_rules build on it. replace_rules deletes rows for jobs no longer posted
 * and upserts the rest. configured_ids and delete_job_rules act across all objects of a store.
 */
#include "areas/commission/rule_repo.hpp"

#include <algorithm>

#include "areas/store/store_settings.hpp"
#include "db/row_reader.hpp"

namespace korva::server::commission {
namespace {

// Settings key of the appoint switch, shared by the getter and the setter.
constexpr const char* kAppointSetting = "commission_appoint";

}  // namespace

std::vector<RuleRow> object_rules(soci::session& sql, const StoreScope& store, int type,
                                  std::int64_t object_id) {
  const std::int64_t store_id = store.store_id();
  std::vector<RuleRow> out;
  // The inner join drops rules whose job row is gone, and rows are filtered by store, so another
  // store's rule for the same object id is not returned.
  soci::rowset<soci::row> rows =
      (sql.prepare << "SELECT r.id, r.job_id, j.name, r.type, r.rate_bp, r.fixed_cents, "
                      "r.deduct_cost, r.appoint_type, r.appoint_value, r.share_out "
                      "FROM commission_rules r JOIN jobs j ON j.id = r.job_id "
                      "WHERE r.store_id = :s AND r.configurable_type = :t AND "
                      "r.configurable_id = :o ORDER BY r.job_id",
       soci::use(store_id), soci::use(type), soci::use(object_id));
  for (const auto& raw : rows) {
    const RowReader r(raw);
    RuleRow row;
    row.id = r.integer(0);
    row.job_id = r.integer(1);
    row.job_name = r.text(2);
    row.rule.type = static_cast<int>(r.integer(3));
    row.rule.rate_bp = r.integer(4);
    row.rule.fixed_cents = r.integer(5);
    row.rule.deduct_cost = r.flag(6);
    row.rule.appoint_type = static_cast<int>(r.integer(7));
    row.rule.appoint_value = r.integer(8);
    // A NULL share_out stays an empty optional.
    row.share_out = r.optional_text(9);
    out.push_back(std::move(row));
  }
  return out;
}

std::map<std::int64_t, Rule> rules_by_job(soci::session& sql, const StoreScope& store, int type,
                                          std::int64_t object_id) {
  std::map<std::int64_t, Rule> out;
  // emplace keeps the first row per job; the ON CONFLICT key used in replace_rules makes each job
  // appear once per object.
  for (auto& row : object_rules(sql, store, type, object_id)) out.emplace(row.job_id, row.rule);
  return out;
}

void replace_rules(soci::session& sql, const StoreScope& store, int type, std::int64_t object_id,
                   const std::vector<RuleRow>& rules, std::int64_t now) {
  const std::int64_t store_id = store.store_id();
  // Old rows are matched by job, so a job that is posted again is updated in place below and keeps
  // its row id.
  for (const auto& old : object_rules(sql, store, type, object_id)) {
    const bool kept = std::any_of(rules.begin(), rules.end(),
                                  [&](const RuleRow& row) { return row.job_id == old.job_id; });
    if (!kept) sql << "DELETE FROM commission_rules WHERE id = :id", soci::use(old.id);
  }
  for (const auto& row : rules) {
    const auto& rule = row.rule;
    const int deduct = rule.deduct_cost ? 1 : 0;
    const std::string share_out = row.share_out.value_or("");
    // An absent share_out is bound as NULL rather than as the empty string held in share_out.
    soci::indicator share_ind = row.share_out ? soci::i_ok : soci::i_null;
    // On a conflicting job the row is updated and created_at keeps its first value; for example,
    // posting jobs 3 and 5 where 3 and 7 existed deletes 7, updates 3 and inserts 5.
    sql << "INSERT INTO commission_rules (store_id, configurable_type, configurable_id, job_id, "
           "type, rate_bp, fixed_cents, deduct_cost, share_out, appoint_type, appoint_value, "
           "created_at, updated_at) VALUES (:s, :t, :o, :j, :type, :rate, :fixed, :deduct, "
           ":share, :atype, :avalue, :c, :u) "
           "ON CONFLICT (store_id, configurable_type, configurable_id, job_id) DO UPDATE SET "
           "type = excluded.type, rate_bp = excluded.rate_bp, fixed_cents = "
           "excluded.fixed_cents, deduct_cost = excluded.deduct_cost, share_out = "
           "excluded.share_out, appoint_type = excluded.appoint_type, appoint_value = "
           "excluded.appoint_value, updated_at = excluded.updated_at",
        soci::use(store_id), soci::use(type), soci::use(object_id), soci::use(row.job_id),
        soci::use(rule.type), soci::use(rule.rate_bp), soci::use(rule.fixed_cents),
        soci::use(deduct), soci::use(share_out, share_ind), soci::use(rule.appoint_type),
        soci::use(rule.appoint_value), soci::use(now), soci::use(now);
  }
}

std::vector<std::int64_t> configured_ids(soci::session& sql, const StoreScope& store, int type) {
  const std::int64_t store_id = store.store_id();
  std::vector<std::int64_t> out;
  soci::rowset<soci::row> rows =
      (sql.prepare << "SELECT DISTINCT configurable_id FROM commission_rules WHERE store_id = :s "
                      "AND configurable_type = :t ORDER BY configurable_id",
       soci::use(store_id), soci::use(type));
  // DISTINCT collapses the per-job rows, so an object with three job rules is listed once.
  for (const auto& raw : rows) out.push_back(RowReader(raw).integer(0));
  return out;
}

// Removes the job's rules across every object and kind of the store.
void delete_job_rules(soci::session& sql, const StoreScope& store, std::int64_t job_id) {
  const std::int64_t store_id = store.store_id();
  sql << "DELETE FROM commission_rules WHERE job_id = :j AND store_id = :s", soci::use(job_id),
      soci::use(store_id);
}

bool appoint_enabled(soci::session& sql, const StoreScope& store) {
  const auto value = store::get_setting(sql, store, kAppointSetting);
  // A missing setting or a non-boolean value reads as off.
  return value && value->is_boolean() && value->get<bool>();
}

void set_appoint_enabled(soci::session& sql, const StoreScope& store, bool enabled,
                         std::int64_t now) {
  store::put_setting(sql, store, kAppointSetting, enabled, now);
}

}  // namespace korva::server::commission
