/*
 * Reads and writes the accounts table for login, registration and password changes, and builds the
 * signed-in user's record. find_login and mobile_taken look accounts up by mobile, and
 * create_account and set_password write them. user_record joins an account with the store it works
 * in, through a statement kept prepared per connection. provision_brand creates a brand, its main
 * store and the owner account in one write transaction, feeding the ids each step returns into the
 * next.
 */
#include "areas/auth/accounts.hpp"

#include "areas/store/store_repo.hpp"
#include "core/api_error.hpp"
#include "core/local_time.hpp"
#include "core/trusted_scopes.hpp"
#include "db/row_reader.hpp"

namespace korva::server::auth {

std::optional<LoginAccount> find_login(soci::session& sql, const std::string& mobile) {
  soci::row raw;
  sql << "SELECT id, store_id, status, password_hash FROM accounts WHERE mobile = :m",
      soci::use(mobile), soci::into(raw);
  // No account with this mobile gives nullopt; the columns are read in SELECT order: id, store_id,
  // status, password_hash.
  if (!sql.got_data()) return std::nullopt;
  const RowReader r(raw);
  return LoginAccount{r.integer(0), r.integer(1), static_cast<int>(r.integer(2)), r.text(3)};
}

bool mobile_taken(soci::session& sql, const std::string& mobile) {
  long long count = 0;
  sql << "SELECT COUNT(*) FROM accounts WHERE mobile = :m", soci::use(mobile), soci::into(count);
  return count > 0;
}

std::int64_t create_account(soci::session& sql, const StoreScope& store, const NewAccount& account,
                            std::int64_t now) {
  const std::int64_t store_id = store.store_id();
  const std::string permissions = nlohmann::json(account.permissions).dump();
  const int is_admin = account.is_admin ? 1 : 0;
  const int is_brand_admin = account.is_brand_admin ? 1 : 0;
  // An empty mobile or password hash is stored as NULL, and mobile_verified_at gets now only when
  // the mobile is verified, otherwise NULL.
  soci::indicator mobile_ind = account.mobile.empty() ? soci::i_null : soci::i_ok;
  soci::indicator hash_ind = account.password_hash.empty() ? soci::i_null : soci::i_ok;
  soci::indicator verified_ind = account.mobile_verified ? soci::i_ok : soci::i_null;
  std::int64_t verified_at = now;
  std::int64_t id = 0;
  // Status is written as 1, the value of kActive; permissions go in as JSON array text, e.g. {"*"}
  // becomes ["*"].
  sql << "INSERT INTO accounts (store_id, mobile, name, password_hash, status, is_admin, "
         "is_brand_admin, "
         "permissions, mobile_verified_at, created_at, updated_at) "
         "VALUES (:s, :m, :n, :p, 1, :a, :b, :perm, :v, :c, :u) RETURNING id",
      soci::use(store_id), soci::use(account.mobile, mobile_ind), soci::use(account.name),
      soci::use(account.password_hash, hash_ind), soci::use(is_admin), soci::use(is_brand_admin),
      soci::use(permissions), soci::use(verified_at, verified_ind), soci::use(now), soci::use(now),
      soci::into(id);
  return id;
}

void set_password(soci::session& sql, std::int64_t account_id, const std::string& password_hash,
                  std::int64_t now) {
  sql << "UPDATE accounts SET password_hash = :p, updated_at = :t WHERE id = :id",
      soci::use(password_hash), soci::use(now), soci::use(account_id);
}

namespace {

// The bound inputs and outputs are members, so the prepared statement keeps pointing at them;
// setting store_id, brand_id and account_id and executing again reuses it. The indicators mark a
// NULL job, mobile or verification time.
struct UserRecordQuery {
  std::int64_t store_id = 0, brand_id = 0, account_id = 0;
  std::int64_t id = 0, created_at = 0, verified_at = 0;
  std::string name, avatar, job, mobile, store_name, store_avatar, zone;
  soci::indicator job_ind = soci::i_ok, mobile_ind = soci::i_ok, verified_ind = soci::i_ok;
  int is_admin = 0, is_brand_admin = 0, is_main = 0;
  soci::statement statement;

  // The stores join requires both the store id and the brand id, so a store outside the given
  // brand yields no row even when the account exists.
  explicit UserRecordQuery(soci::session& sql)
      : statement((sql.prepare << "SELECT a.id, a.name, a.avatar, j.name, a.mobile, a.created_at, "
                                  "a.mobile_verified_at, a.is_admin, a.is_brand_admin, s.name, "
                                  "s.avatar, s.is_main, "
                                  "s.timezone FROM accounts a JOIN stores s ON s.id = :store AND "
                                  "s.brand_id = :brand "
                                  "LEFT JOIN jobs j ON j.id = a.job_id WHERE a.id = :id",
                   soci::use(store_id), soci::use(brand_id), soci::use(account_id), soci::into(id),
                   soci::into(name), soci::into(avatar), soci::into(job, job_ind),
                   soci::into(mobile, mobile_ind), soci::into(created_at),
                   soci::into(verified_at, verified_ind), soci::into(is_admin),
                   soci::into(is_brand_admin), soci::into(store_name), soci::into(store_avatar),
                   soci::into(is_main), soci::into(zone))) {}
};

}  // namespace

nlohmann::json user_record(Database& db, soci::session& sql, std::int64_t account_id,
                           const StoreScope& store) {
  // One query object per connection, created on first use by the database's per-connection cache
  // and reused afterwards.
  auto& q = db.per_connection<UserRecordQuery>(sql);
  q.store_id = store.store_id();
  q.brand_id = store.brand_id();
  q.account_id = account_id;
  // execute(true) runs the statement and fetches the first row; no row means the account is
  // missing or the store is not in that brand.
  if (!q.statement.execute(true)) throw not_found("账号不存在");
  const bool brand_admin = q.is_brand_admin != 0;
  // A brand administrator is always reported as an administrator, whatever is_admin holds.
  const bool admin = q.is_admin != 0 || brand_admin;
  // A NULL job or mobile becomes an empty string and a NULL verification time becomes JSON null;
  // both times are formatted in the store's time zone.
  nlohmann::json record = {
      {"id", q.id},
      {"name", q.name},
      {"avatar", q.avatar},
      {"job", q.job_ind == soci::i_ok ? q.job : ""},
      {"mobile", q.mobile_ind == soci::i_ok ? q.mobile : ""},
      {"created_at", format_local(q.created_at, q.zone)},
      {"mobile_verified_at", q.verified_ind == soci::i_ok
                                 ? nlohmann::json(format_local(q.verified_at, q.zone))
                                 : nullptr},
      {"is_admin", admin ? 1 : 0},
      {"is_brand_admin", brand_admin ? 1 : 0},
      {"role", admin ? "admin" : "staff"},
      {"store",
       {{"id", q.store_id},
        {"name", q.store_name},
        {"avatar", q.store_avatar},
        {"is_main", q.is_main},
        {"brand_id", q.brand_id}}}};
  // Run the statement to its end: a kept SQLite statement left on its row holds its read
  // snapshot, and every later read on this connection would see the database as it was then.
  while (q.statement.fetch()) {
  }
  return record;
}

Provisioned provision_brand(soci::session& sql, Dialect dialect, const NewOwner& owner,
                            std::int64_t now) {
  Provisioned out;
  try {
    // Everything from the mobile check to the account insert runs in one write transaction,
    // committed only after every step has succeeded.
    WriteTx tx(sql, dialect);
    // This early check answers the conflict for a mobile that was registered before this request
    // started.
    if (mobile_taken(sql, owner.mobile)) throw conflict("该手机号已注册，请直接登录");
    out.brand_id = store::create_brand(sql, owner.store_name, now);
    out.store_id = store::create_store(sql, TrustedScopes::brand(out.brand_id), owner.store_name,
                                       owner.industry_id, true, now);
    // The owner is both admin and brand admin, with permissions {"*"}.
    NewAccount account{owner.mobile, owner.owner_name,     owner.password_hash, true, true,
                       {"*"},        owner.mobile_verified};
    // The account's scope is built from the store and brand ids created just above.
    out.account_id =
        create_account(sql, TrustedScopes::store(out.store_id, out.brand_id), account, now);
    tx.commit();
  } catch (const soci::soci_error&) {
    // Two registrations of one mobile at once: the unique index stops the second.
    if (mobile_taken(sql, owner.mobile)) throw conflict("该手机号已注册，请直接登录");
    // Any other database error propagates unchanged.
    throw;
  }
  return out;
}

}  // namespace korva::server::auth
