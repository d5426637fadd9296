/*
 * Reads and writes the staff accounts of one store through a soci session. Rows are selected with
 * the shared kColumns/kFrom pair and decoded by read_row. Writes bind an empty mobile, an empty
 * hash or a missing job as NULL through soci indicators. Deletion is soft: delete_staff stamps
 * deleted_at, and the store-scoped readers then skip the row.
 */
#include "areas/staff/staff_repo.hpp"

#include <nlohmann/json.hpp>

#include "core/crypto.hpp"
#include "db/row_reader.hpp"

namespace korva::server::staff {
namespace {

// The column order is the index read_row uses (a.id is 0, a.created_at is 11), so adding or moving
// a column means changing both.
constexpr const char* kColumns =
    "a.id, a.name, a.avatar, a.mobile, a.job_id, j.name, a.status, a.permissions, a.is_admin, "
    "a.is_brand_admin, a.password_hash, a.created_at";
// LEFT JOIN keeps staff without a job; the surrounding spaces let it sit between the column list
// and the WHERE clause.
constexpr const char* kFrom = " FROM accounts a LEFT JOIN jobs j ON j.id = a.job_id ";

StaffRow read_row(const soci::row& raw) {
  const RowReader r(raw);
  StaffRow row;
  row.id = r.integer(0);
  row.fields.name = r.text(1);
  row.fields.avatar = r.text(2);
  row.fields.mobile = r.text(3);
  row.fields.job_id = r.optional_integer(4);
  row.job_name = r.text(5);
  row.fields.status = static_cast<int>(r.integer(6));
  row.fields.permissions = parse_permissions(r.text(7));
  row.is_admin = r.flag(8);
  row.is_brand_admin = r.flag(9);
  // Only whether a hash is stored is kept; the hash itself never leaves this function.
  row.has_password = !r.text(10).empty();
  row.created_at = r.integer(11);
  return row;
}

// "%words%" for LIKE … ESCAPE '!', ASCII letters folded to lower case.
std::string contains_pattern(const std::string& words) {
  // Each '%', '_' or '!' is prefixed with '!' so it matches literally; "A_b" becomes "%a!_b%".
  // Only ASCII letters are lowered, to match lower(a.name) in list_staff.
  std::string out = "%";
  for (const char c : words) {
    if (c == '%' || c == '_' || c == '!') out += '!';
    out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return out + "%";
}

// Same escaping without case folding, anchored at the start for the mobile: "137" becomes "137%".
std::string prefix_pattern(const std::string& words) {
  std::string out;
  for (const char c : words) {
    if (c == '%' || c == '_' || c == '!') out += '!';
    out += c;
  }
  return out + "%";
}

}  // namespace

std::vector<std::string> parse_permissions(const std::string& stored) {
  // With exceptions off, a parse failure yields a non-array value, so malformed text gives an
  // empty list. Non-string elements are skipped, so ["a",1] gives ["a"].
  const auto parsed = nlohmann::json::parse(stored, nullptr, false);
  std::vector<std::string> out;
  if (!parsed.is_array()) return out;
  for (const auto& key : parsed) {
    if (key.is_string()) out.push_back(key.get<std::string>());
  }
  return out;
}

StaffPage list_staff(soci::session& sql, const StoreScope& store, const StaffFilter& filter) {
  const std::int64_t store_id = store.store_id();
  StaffPage page;
  std::string where = "WHERE a.store_id = :s AND a.deleted_at IS NULL";
  const std::string contains = contains_pattern(filter.name);
  const std::string prefix = prefix_pattern(filter.name);
  if (!filter.name.empty()) {
    where += " AND (lower(a.name) LIKE :w ESCAPE '!' OR a.mobile LIKE :m ESCAPE '!')";
  }
  // Pages count from 1: page 3 with size 20 skips 40 rows.
  const std::int64_t limit = filter.page_size;
  const std::int64_t offset = (filter.page - 1) * filter.page_size;
  long long total = 0;
  // The count shares the WHERE clause but not LIMIT, so total counts every match, not just this
  // page.
  const std::string count_sql = "SELECT COUNT(*)" + std::string(kFrom) + where;
  const std::string rows_sql = std::string("SELECT ") + kColumns + kFrom + where +
                               " ORDER BY a.id LIMIT :limit OFFSET :offset";
  if (filter.name.empty()) {
    sql << count_sql, soci::use(store_id), soci::into(total);
    soci::rowset<soci::row> rows =
        (sql.prepare << rows_sql, soci::use(store_id), soci::use(limit), soci::use(offset));
    for (const auto& raw : rows) page.rows.push_back(read_row(raw));
  } else {
    // soci binds these by position, so the order must follow the placeholders: store, :w
    // (contains), :m (prefix), then limit and offset in the row query.
    sql << count_sql, soci::use(store_id), soci::use(contains), soci::use(prefix),
        soci::into(total);
    soci::rowset<soci::row> rows =
        (sql.prepare << rows_sql, soci::use(store_id), soci::use(contains), soci::use(prefix),
         soci::use(limit), soci::use(offset));
    for (const auto& raw : rows) page.rows.push_back(read_row(raw));
  }
  page.total = total;
  return page;
}

std::optional<StaffRow> find_staff(soci::session& sql, const StoreScope& store, std::int64_t id) {
  const std::int64_t store_id = store.store_id();
  soci::row raw;
  sql << std::string("SELECT ") + kColumns + kFrom +
             "WHERE a.id = :id AND a.store_id = :s AND a.deleted_at IS NULL",
      soci::use(id), soci::use(store_id), soci::into(raw);
  if (!sql.got_data()) return std::nullopt;
  return read_row(raw);
}

std::optional<std::int64_t> mobile_owner(soci::session& sql, const std::string& mobile) {
  std::int64_t id = 0;
  // No store filter applies, so a mobile is looked up across stores. Deleted rows cannot match
  // because delete_staff sets their mobile to NULL.
  sql << "SELECT id FROM accounts WHERE mobile = :m", soci::use(mobile), soci::into(id);
  if (!sql.got_data()) return std::nullopt;
  return id;
}

std::int64_t insert_staff(soci::session& sql, const StoreScope& store, const StaffFields& fields,
                          const std::string& password_hash, std::int64_t now) {
  const std::int64_t store_id = store.store_id();
  const std::string permissions = nlohmann::json(fields.permissions).dump();
  soci::indicator mobile_ind = fields.mobile.empty() ? soci::i_null : soci::i_ok;
  soci::indicator hash_ind = password_hash.empty() ? soci::i_null : soci::i_ok;
  soci::indicator job_ind = fields.job_id ? soci::i_ok : soci::i_null;
  const std::int64_t job_id = fields.job_id.value_or(0);
  std::int64_t id = 0;
  sql << "INSERT INTO accounts (store_id, mobile, name, avatar, password_hash, status, job_id, "
         "permissions, created_at, updated_at) "
         "VALUES (:s, :m, :n, :a, :p, :st, :j, :perm, :c, :u) RETURNING id",
      soci::use(store_id), soci::use(fields.mobile, mobile_ind), soci::use(fields.name),
      soci::use(fields.avatar), soci::use(password_hash, hash_ind), soci::use(fields.status),
      soci::use(job_id, job_ind), soci::use(permissions), soci::use(now), soci::use(now),
      soci::into(id);
  return id;
}

bool update_staff(soci::session& sql, const StoreScope& store, std::int64_t id,
                  const StaffFields& fields, const std::string& password_hash, std::int64_t now) {
  const std::int64_t store_id = store.store_id();
  const std::string permissions = nlohmann::json(fields.permissions).dump();
  soci::indicator mobile_ind = fields.mobile.empty() ? soci::i_null : soci::i_ok;
  soci::indicator job_ind = fields.job_id ? soci::i_ok : soci::i_null;
  const std::int64_t job_id = fields.job_id.value_or(0);
  // A password left blank keeps the stored one.
  soci::indicator hash_ind = password_hash.empty() ? soci::i_null : soci::i_ok;
  // COALESCE with a NULL-bound hash keeps the stored password_hash. Every other field is
  // overwritten, so an empty mobile clears the stored one to NULL.
  soci::statement st =
      (sql.prepare << "UPDATE accounts SET name = :n, avatar = :a, mobile = :m, job_id = :j, "
                      "status = :st, permissions = :perm, updated_at = :u, password_hash = "
                      "COALESCE(:p, password_hash) "
                      "WHERE id = :id AND store_id = :s AND deleted_at IS NULL",
       soci::use(fields.name), soci::use(fields.avatar), soci::use(fields.mobile, mobile_ind),
       soci::use(job_id, job_ind), soci::use(fields.status), soci::use(permissions), soci::use(now),
       soci::use(password_hash, hash_ind), soci::use(id), soci::use(store_id));
  st.execute(true);
  return st.get_affected_rows() > 0;
}

bool delete_staff(soci::session& sql, const StoreScope& store, std::int64_t id, std::int64_t now) {
  const std::int64_t store_id = store.store_id();
  // The mobile moves to deleted_mobile and is set to NULL, so mobile_owner no longer finds it; the
  // password hash, status and bind token are cleared as well. An already deleted row matches
  // nothing, which yields false.
  soci::statement st =
      (sql.prepare << "UPDATE accounts SET deleted_at = :t, deleted_mobile = mobile, mobile = "
                      "NULL, password_hash = NULL, status = 0, bind_token = NULL, updated_at = :u "
                      "WHERE id = :id AND store_id = :s AND deleted_at IS NULL",
       soci::use(now), soci::use(now), soci::use(id), soci::use(store_id));
  st.execute(true);
  return st.get_affected_rows() > 0;
}

std::optional<std::string> bind_token(soci::session& sql, const StoreScope& store,
                                      std::int64_t id) {
  const std::int64_t store_id = store.store_id();
  // A fresh token is drawn on every call but written only when none is stored yet.
  const std::string fresh = random_hex(16);
  // Only the first request makes the token; a second one at the same moment keeps it.
  sql << "UPDATE accounts SET bind_token = :t WHERE id = :id AND store_id = :s AND deleted_at "
         "IS NULL AND bind_token IS NULL",
      soci::use(fresh), soci::use(id), soci::use(store_id);
  std::string token;
  soci::indicator ind = soci::i_ok;
  // Reads back whichever token is stored, new or earlier. A missing or deleted account, or a NULL
  // token, gives nullopt.
  sql << "SELECT bind_token FROM accounts WHERE id = :id AND store_id = :s AND deleted_at IS NULL",
      soci::use(id), soci::use(store_id), soci::into(token, ind);
  if (!sql.got_data() || ind != soci::i_ok) return std::nullopt;
  return token;
}

std::vector<StaffJob> staff_jobs(soci::session& sql, const StoreScope& store,
                                 const std::vector<std::int64_t>& ids) {
  const std::int64_t store_id = store.store_id();
  std::vector<StaffJob> out;
  std::int64_t id = 0;
  std::int64_t job_id = 0;
  soci::indicator job_ind = soci::i_ok;
  // One prepared statement serves every id: `id` is bound by reference and reassigned before each
  // execute.
  soci::statement st =
      (sql.prepare << "SELECT job_id FROM accounts WHERE id = :id AND store_id = :s AND "
                      "deleted_at IS NULL",
       soci::use(id), soci::use(store_id), soci::into(job_id, job_ind));
  for (const auto wanted : ids) {
    id = wanted;
    // execute(true) fetches the first row and returns false when there is none, so ids not live in
    // this store are skipped. The fetch loop draws off any further rows before the next execution.
    if (!st.execute(true)) continue;
    while (st.fetch()) {
    }
    // job_ind is null for staff without a job, which gives an empty job_id. An id repeated in
    // `ids` is listed again.
    out.push_back({wanted, job_ind == soci::i_ok ? std::optional(job_id) : std::nullopt});
  }
  return out;
}

}  // namespace korva::server::staff
