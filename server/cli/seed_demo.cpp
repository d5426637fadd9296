/*
 * Seeds a demo brand whose administrator and cashier share one password hash, or, when the
 * administrator mobile is already registered, only resets both passwords. The first run uses
 * provision_brand for the brand, main store and administrator. Then, in one write transaction, it
 * renames the brand, adds a branch store, a cashier job and a cashier account linked to that job,
 * and fills the main store's contact fields. The password is checked before the database is
 * opened, so a bad length exits 2 without touching it.
 */
#include <spdlog/spdlog.h>

#include "areas/auth/accounts.hpp"
#include "areas/store/store_repo.hpp"
#include "cli/commands.hpp"
#include "cli/open_database.hpp"
#include "core/crypto.hpp"
#include "core/services.hpp"
#include "core/trusted_scopes.hpp"
#include "core/validate.hpp"
#include "db/row_reader.hpp"

namespace korva::server::cli {
namespace {

constexpr const char* kAdminMobile = "13800000000";
constexpr const char* kCashierMobile = "13800000001";

// What the demo cashier may do: take payments, look up members and orders, see their own
// performance. No settings, no refunds, no stock changes.
const std::vector<std::string>& cashier_permissions() {
  // Permission keys the cashier account is created with; the function-local static builds the list
  // once, on first use.
  static const std::vector<std::string> keys = {
      "trade:order",   "trade:quick",  "trade:open-card",      "trade:usecard",   "member:list",
      "member:detail", "order:detail", "stats:my-performance", "appointment:form"};
  return keys;
}

}  // namespace

// A demo brand with two stores, an administrator and a cashier. Run again, it only sets
// the two passwords, so scripts may call it on every start.
int seed_demo(const SeedOptions& options) {
  if (options.password.size() < kPasswordMin || options.password.size() > kPasswordMax) {
    spdlog::error("密码长度应为6-20位");
    return 2;
  }
  auto db = open_database(options.db, 1);
  if (!db) return 1;
  auto hash = hash_password(options.password);
  if (!hash) {
    spdlog::error("{}", hash.error());
    return 1;
  }
  try {
    soci::session sql(db->pool());
    const std::int64_t now = system_now();
    // The administrator mobile alone marks an existing seed; each of the two mobiles that
    // find_login resolves gets the new hash, and one it does not resolve is skipped.
    if (auth::mobile_taken(sql, kAdminMobile)) {
      WriteTx tx(sql, db->dialect());
      for (const auto* mobile : {kAdminMobile, kCashierMobile}) {
        if (const auto account = auth::find_login(sql, mobile))
          auth::set_password(sql, account->id, *hash, now);
      }
      tx.commit();
      spdlog::info("demo accounts exist; passwords set");
      return 0;
    }
    const auto made = auth::provision_brand(
        sql, db->dialect(), {"柯沃演示总店", 11, kAdminMobile, *hash, "演示店长", true}, now);
    // The rows after provision_brand go in this one transaction; an exception before commit skips
    // it, is logged below and exits 1.
    WriteTx tx(sql, db->dialect());
    sql << "UPDATE brands SET name = '柯沃演示品牌' WHERE id = :id", soci::use(made.brand_id);
    const auto brand = TrustedScopes::brand(made.brand_id);
    store::create_store(sql, brand, "柯沃演示分店", 11, false, now);
    const auto main_store = TrustedScopes::store(made.store_id, made.brand_id);
    std::int64_t job_id = 0;
    // The job row is made first so that its RETURNING id can be set on the cashier account once
    // that account exists.
    sql << "INSERT INTO jobs (store_id, name, created_at) VALUES (:s, '收银员', :t) RETURNING id",
        soci::use(made.store_id), soci::use(now), soci::into(job_id);
    const auto cashier = auth::create_account(
        sql, main_store,
        {kCashierMobile, "演示收银员", *hash, false, false, cashier_permissions(), true}, now);
    sql << "UPDATE accounts SET job_id = :j WHERE id = :id", soci::use(job_id), soci::use(cashier);
    sql << "UPDATE stores SET contact_name = '演示店长', contact_mobile = :m, address = '演示路 1 "
           "号' WHERE id = :id",
        soci::use(std::string(kAdminMobile)), soci::use(made.store_id);
    tx.commit();
    spdlog::info("demo brand seeded: administrator {}, cashier {}", kAdminMobile, kCashierMobile);
  } catch (const std::exception& e) {
    spdlog::error("写入演示数据失败：{}", e.what());
    return 1;
  }
  return 0;
}

}  // namespace korva::server::cli
