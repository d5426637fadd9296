/*
 * Creates a store from the command line: the inputs are validated first (exit 2), then the
 * database is opened with a one-connection pool and migrated, and the password is hashed. Then
 * either provision_brand makes a new brand, main store and administrator, or, with --branch-of, a
 * branch store and its account are written in one transaction. The new store id goes to standard
 * output; any exception is logged and exits 1.
 */
#include <spdlog/spdlog.h>

#include <iostream>

#include "areas/auth/accounts.hpp"
#include "areas/store/store_repo.hpp"
#include "cli/commands.hpp"
#include "cli/open_database.hpp"
#include "core/api_error.hpp"
#include "core/crypto.hpp"
#include "core/services.hpp"
#include "core/trusted_scopes.hpp"
#include "core/validate.hpp"
#include "db/row_reader.hpp"

namespace korva::server::cli {

// A new brand with its main store and brand administrator, or (with --branch-of) a branch
// store of an existing brand with its own store administrator. Prints the new store's id.
int create_store(const CreateStoreOptions& options) {
  // The limit counts bytes: 90 bytes hold 30 three-byte UTF-8 characters, such as Chinese ones.
  if (options.name.empty() || options.name.size() > 90) {
    spdlog::error("门店名称不能为空，最多 30 个字");
    return 2;
  }
  if (!is_mobile(options.mobile)) {
    spdlog::error("请输入正确的11位手机号");
    return 2;
  }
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
    if (options.branch_of == 0) {
      const auto made = auth::provision_brand(
          sql, db->dialect(),
          {options.name, options.industry_id, options.mobile, *hash, "店长", false}, now);
      std::cout << made.store_id << "\n";
      return 0;
    }
    std::int64_t brand_id = 0;
    // The branch joins the brand of the named store; got_data is false when no row matches that
    // id.
    sql << "SELECT brand_id FROM stores WHERE id = :id", soci::use(options.branch_of),
        soci::into(brand_id);
    if (!sql.got_data()) {
      spdlog::error("门店 {} 不存在", options.branch_of);
      return 1;
    }
    WriteTx tx(sql, db->dialect());
    // Checked inside the transaction; the throw skips commit and lands in the catch below, giving
    // exit 1.
    if (auth::mobile_taken(sql, options.mobile)) throw conflict("该手机号已注册");
    const auto store_id = store::create_store(sql, TrustedScopes::brand(brand_id), options.name,
                                              options.industry_id, false, now);
    auth::create_account(sql, TrustedScopes::store(store_id, brand_id),
                         {options.mobile, "店长", *hash, true, false, {"*"}, false}, now);
    tx.commit();
    std::cout << store_id << "\n";
  } catch (const std::exception& e) {
    spdlog::error("创建门店失败：{}", e.what());
    return 1;
  }
  return 0;
}

}  // namespace korva::server::cli
