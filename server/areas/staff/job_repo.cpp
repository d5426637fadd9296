/*
 * Keeps the per-store jobs table and the accounts' links to it. Every query filters on the scope's
 * store_id as well as on any id, so an id from another store matches nothing. Writes report
 * success by rows affected, and committing is left to the caller's transaction.
 */
#include "areas/staff/job_repo.hpp"

#include "db/row_reader.hpp"

namespace korva::server::staff {

std::vector<JobRow> list_jobs(soci::session& sql, const StoreScope& store) {
  const std::int64_t store_id = store.store_id();
  std::vector<JobRow> out;
  soci::rowset<soci::row> rows =
      (sql.prepare << "SELECT id, name FROM jobs WHERE store_id = :s ORDER BY id",
       soci::use(store_id));
  for (const auto& raw : rows) {
    const RowReader r(raw);
    out.push_back({r.integer(0), r.text(1)});
  }
  return out;
}

std::optional<JobRow> find_job(soci::session& sql, const StoreScope& store, std::int64_t id) {
  const std::int64_t store_id = store.store_id();
  soci::row raw;
  sql << "SELECT id, name FROM jobs WHERE id = :id AND store_id = :s", soci::use(id),
      soci::use(store_id), soci::into(raw);
  // When no row matches, got_data is false, which maps to nullopt.
  if (!sql.got_data()) return std::nullopt;
  const RowReader r(raw);
  return JobRow{r.integer(0), r.text(1)};
}

bool job_name_taken(soci::session& sql, const StoreScope& store, const std::string& name,
                    std::int64_t except_id) {
  const std::int64_t store_id = store.store_id();
  long long count = 0;
  // Rows with except_id are not counted, so a rename may keep the job's own name.
  sql << "SELECT COUNT(*) FROM jobs WHERE store_id = :s AND name = :n AND id <> :id",
      soci::use(store_id), soci::use(name), soci::use(except_id), soci::into(count);
  return count > 0;
}

std::int64_t insert_job(soci::session& sql, const StoreScope& store, const std::string& name,
                        std::int64_t now) {
  const std::int64_t store_id = store.store_id();
  std::int64_t id = 0;
  sql << "INSERT INTO jobs (store_id, name, created_at) VALUES (:s, :n, :c) RETURNING id",
      soci::use(store_id), soci::use(name), soci::use(now), soci::into(id);
  return id;
}

bool rename_job(soci::session& sql, const StoreScope& store, std::int64_t id,
                const std::string& name) {
  const std::int64_t store_id = store.store_id();
  soci::statement st = (sql.prepare << "UPDATE jobs SET name = :n WHERE id = :id AND store_id = :s",
                        soci::use(name), soci::use(id), soci::use(store_id));
  st.execute(true);
  // A missing id, or the id of another store's job, affects 0 rows and answers false.
  return st.get_affected_rows() > 0;
}

std::int64_t job_holders(soci::session& sql, const StoreScope& store, std::int64_t id) {
  const std::int64_t store_id = store.store_id();
  long long count = 0;
  // Only accounts that are not deleted count as holders.
  sql << "SELECT COUNT(*) FROM accounts WHERE job_id = :j AND store_id = :s AND deleted_at IS "
         "NULL",
      soci::use(id), soci::use(store_id), soci::into(count);
  return count;
}

bool delete_job(soci::session& sql, const StoreScope& store, std::int64_t id) {
  const std::int64_t store_id = store.store_id();
  // Deleted accounts that still name the job lose the link first; live holders are left for the
  // caller's job_holders check to refuse.
  sql << "UPDATE accounts SET job_id = NULL WHERE job_id = :j AND store_id = :s AND deleted_at "
         "IS NOT NULL",
      soci::use(id), soci::use(store_id);
  soci::statement st = (sql.prepare << "DELETE FROM jobs WHERE id = :id AND store_id = :s",
                        soci::use(id), soci::use(store_id));
  st.execute(true);
  return st.get_affected_rows() > 0;
}

}  // namespace korva::server::staff
