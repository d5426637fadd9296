#pragma once
// Accounts (the store's staff, some of whom log in) in the database.
#include <soci/soci.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/scope.hpp"
#include "db/database.hpp"

namespace korva::server::auth {

inline constexpr int kActive = 1;
inline constexpr int kDisabled = 0;

struct LoginAccount {
  std::int64_t id = 0;
  std::int64_t store_id = 0;
  int status = kActive;
  std::string password_hash;  // empty: cannot log in
};

std::optional<LoginAccount> find_login(soci::session& sql, const std::string& mobile);
bool mobile_taken(soci::session& sql, const std::string& mobile);

struct NewAccount {
  std::string mobile;
  std::string name;
  std::string password_hash;
  bool is_admin = false;
  bool is_brand_admin = false;
  std::vector<std::string> permissions;
  bool mobile_verified = false;
};

std::int64_t create_account(soci::session& sql, const StoreScope& store, const NewAccount& account,
                            std::int64_t now);
void set_password(soci::session& sql, std::int64_t account_id, const std::string& password_hash,
                  std::int64_t now);

// The user record of /api/store/auth/info for the account working in `store`. Read on every
// session restore, so its statement stays prepared on each connection of `db`.
nlohmann::json user_record(Database& db, soci::session& sql, std::int64_t account_id,
                           const StoreScope& store);

// A new brand with its main store and that store's brand administrator, in one transaction.
struct NewOwner {
  std::string store_name;
  std::optional<std::int64_t> industry_id;
  std::string mobile;
  std::string password_hash;
  std::string owner_name;
  bool mobile_verified = false;
};
struct Provisioned {
  std::int64_t brand_id = 0;
  std::int64_t store_id = 0;
  std::int64_t account_id = 0;
};
// Throws ApiError(kConflict) when the mobile already has an account.
Provisioned provision_brand(soci::session& sql, Dialect dialect, const NewOwner& owner,
                            std::int64_t now);

}  // namespace korva::server::auth
