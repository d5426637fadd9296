#pragma once
// Jobs ("岗位") of a store. A job held by live staff cannot be deleted; deleting one clears
// it from deleted staff (the caller drops its commission rules in the same transaction).
#include <soci/soci.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/scope.hpp"

namespace korva::server::staff {

struct JobRow {
  std::int64_t id = 0;
  std::string name{};
};

// In the order they were made.
std::vector<JobRow> list_jobs(soci::session& sql, const StoreScope& store);
std::optional<JobRow> find_job(soci::session& sql, const StoreScope& store, std::int64_t id);
// Another job of the store already has the name.
bool job_name_taken(soci::session& sql, const StoreScope& store, const std::string& name,
                    std::int64_t except_id);
std::int64_t insert_job(soci::session& sql, const StoreScope& store, const std::string& name,
                        std::int64_t now);
bool rename_job(soci::session& sql, const StoreScope& store, std::int64_t id,
                const std::string& name);
// Live (not deleted) staff holding the job.
std::int64_t job_holders(soci::session& sql, const StoreScope& store, std::int64_t id);
// Deletes a job nobody live holds; false when there is none.
bool delete_job(soci::session& sql, const StoreScope& store, std::int64_t id);

}  // namespace korva::server::staff
