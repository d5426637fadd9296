#include "areas/auth/accounts.hpp"

#include "areas/store/store_repo.hpp"
#include "core/api_error.hpp"
#include "core/local_time.hpp"
#include "db/row_reader.hpp"

namespace korva::server::auth {

std::optional<LoginAccount> find_login(soci::session& sql, const std::string& mobile) {
  soci::row raw;
  sql << "SELECT id, store_id, status, password_hash FROM accounts WHERE mobile = :m", soci::use(mobile),
      soci::into(raw);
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
  soci::indicator mobile_ind = account.mobile.empty() ? soci::i_null : soci::i_ok;
  soci::indicator hash_ind = account.password_hash.empty() ? soci::i_null : soci::i_ok;
  soci::indicator verified_ind = account.mobile_verified ? soci::i_ok : soci::i_null;
  std::int64_t verified_at = now;
  std::int64_t id = 0;
  sql << "INSERT INTO accounts (store_id, mobile, name, password_hash, status, is_admin, is_brand_admin, "
         "permissions, mobile_verified_at, created_at, updated_at) "
         "VALUES (:s, :m, :n, :p, 1, :a, :b, :perm, :v, :c, :u) RETURNING id",
      soci::use(store_id), soci::use(account.mobile, mobile_ind), soci::use(account.name),
      soci::use(account.password_hash, hash_ind), soci::use(is_admin), soci::use(is_brand_admin),
      soci::use(permissions), soci::use(verified_at, verified_ind), soci::use(now), soci::use(now), soci::into(id);
  return id;
}

void set_password(soci::session& sql, std::int64_t account_id, const std::string& password_hash,
                  std::int64_t now) {
  sql << "UPDATE accounts SET password_hash = :p, updated_at = :t WHERE id = :id", soci::use(password_hash),
      soci::use(now), soci::use(account_id);
}

nlohmann::json user_record(soci::session& sql, std::int64_t account_id, const StoreScope& store) {
  const auto current = store::load(sql, store);
  soci::row raw;
  sql << "SELECT a.id, a.name, a.avatar, j.name, a.mobile, a.created_at, a.mobile_verified_at, a.is_admin, "
         "a.is_brand_admin FROM accounts a LEFT JOIN jobs j ON j.id = a.job_id WHERE a.id = :id",
      soci::use(account_id), soci::into(raw);
  if (!sql.got_data() || !current) throw not_found("账号不存在");
  const RowReader r(raw);
  const bool is_brand_admin = r.flag(8);
  const bool is_admin = r.flag(7) || is_brand_admin;
  const auto& zone = current->timezone;
  nlohmann::json verified = nullptr;
  if (const auto at = r.optional_integer(6)) verified = format_local(*at, zone);
  return {{"id", r.integer(0)},
          {"name", r.text(1)},
          {"avatar", r.text(2)},
          {"job", r.text(3)},
          {"mobile", r.text(4)},
          {"created_at", format_local(r.integer(5), zone)},
          {"mobile_verified_at", verified},
          {"is_admin", is_admin ? 1 : 0},
          {"is_brand_admin", is_brand_admin ? 1 : 0},
          {"role", is_admin ? "admin" : "staff"},
          {"store",
           {{"id", current->id},
            {"name", current->name},
            {"avatar", current->avatar},
            {"is_main", current->is_main ? 1 : 0},
            {"brand_id", current->brand_id}}}};
}

Provisioned provision_brand(soci::session& sql, Dialect dialect, const NewOwner& owner, std::int64_t now) {
  Provisioned out;
  try {
    WriteTx tx(sql, dialect);
    if (mobile_taken(sql, owner.mobile)) throw conflict("该手机号已注册，请直接登录");
    out.brand_id = store::create_brand(sql, owner.store_name, now);
    out.store_id = store::create_store(sql, BrandScope::trusted(out.brand_id), owner.store_name, owner.industry_id,
                                       true, now);
    NewAccount account{owner.mobile, owner.owner_name, owner.password_hash, true, true, {"*"}, owner.mobile_verified};
    out.account_id = create_account(sql, StoreScope::trusted(out.store_id, out.brand_id), account, now);
    tx.commit();
  } catch (const soci::soci_error&) {
    // Two registrations of one mobile at once: the unique index stops the second.
    if (mobile_taken(sql, owner.mobile)) throw conflict("该手机号已注册，请直接登录");
    throw;
  }
  return out;
}

}  // namespace korva::server::auth
