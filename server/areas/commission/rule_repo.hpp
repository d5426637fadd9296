#pragma once
// Commission rules of one store: at most one per (object kind, object, job).
#include <soci/soci.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "areas/commission/commission_calc.hpp"
#include "core/scope.hpp"

namespace korva::server::commission {

// Kinds of objects rules are set for (`configurable_type`).
inline constexpr int kProducts = 1;
inline constexpr int kServices = 2;
inline constexpr int kQuickPayments = 3;  // one object, id 1
inline constexpr int kCards = 4;
inline constexpr std::int64_t kQuickPaymentsId = 1;

struct RuleRow {
  std::int64_t id = 0;
  std::int64_t job_id = 0;
  std::string job_name{};
  Rule rule{};
  std::optional<std::string> share_out{};  // JSON text, carried unchanged
};

// The object's rules in job order.
std::vector<RuleRow> object_rules(soci::session& sql, const StoreScope& store, int type,
                                  std::int64_t object_id);
// The object's rules by job.
std::map<std::int64_t, Rule> rules_by_job(soci::session& sql, const StoreScope& store, int type,
                                          std::int64_t object_id);
// Replaces the object's rules: one per job given, those of other jobs removed.
void replace_rules(soci::session& sql, const StoreScope& store, int type, std::int64_t object_id,
                   const std::vector<RuleRow>& rules, std::int64_t now);
// Ids of the objects of a kind that have rules, ascending.
std::vector<std::int64_t> configured_ids(soci::session& sql, const StoreScope& store, int type);
// A job is being deleted: its rules go with it.
void delete_job_rules(soci::session& sql, const StoreScope& store, std::int64_t job_id);

// The requested-staff reward switch of the store (off unless switched on).
bool appoint_enabled(soci::session& sql, const StoreScope& store);
void set_appoint_enabled(soci::session& sql, const StoreScope& store, bool enabled,
                         std::int64_t now);

}  // namespace korva::server::commission
