#pragma once
// Staff: the accounts of one store. Deleted staff keep their row (orders and commission
// records name them) and are invisible here.
#include <soci/soci.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/scope.hpp"

namespace korva::server::staff {

inline constexpr int kActive = 1;
inline constexpr int kDisabled = 0;

// The fields the staff form owns (the password apart: it is written only when typed).
struct StaffFields {
  std::string name{};
  std::string avatar{};
  std::string mobile{};  // "" none: the account cannot log in
  std::optional<std::int64_t> job_id{};
  int status = kActive;
  std::vector<std::string> permissions{};
};

struct StaffRow {
  std::int64_t id = 0;
  StaffFields fields{};
  std::string job_name{};
  bool is_admin = false;
  bool is_brand_admin = false;
  bool has_password = false;
  std::int64_t created_at = 0;
};

struct StaffFilter {
  std::string name{};  // part of the name (ASCII without case) or the mobile's beginning
  std::int64_t page = 1;
  std::int64_t page_size = 20;
};

struct StaffPage {
  std::vector<StaffRow> rows{};
  std::int64_t total = 0;
};

// The owner first, then in the order they joined.
StaffPage list_staff(soci::session& sql, const StoreScope& store, const StaffFilter& filter);
std::optional<StaffRow> find_staff(soci::session& sql, const StoreScope& store, std::int64_t id);

// The account (of any store, deleted ones excepted) that has the mobile.
std::optional<std::int64_t> mobile_owner(soci::session& sql, const std::string& mobile);

// `password_hash` empty: none (a new account) or unchanged (an edit).
std::int64_t insert_staff(soci::session& sql, const StoreScope& store, const StaffFields& fields,
                          const std::string& password_hash, std::int64_t now);
bool update_staff(soci::session& sql, const StoreScope& store, std::int64_t id,
                  const StaffFields& fields, const std::string& password_hash, std::int64_t now);
// Disables a live staff member, drops its password and frees its mobile; false when none.
bool delete_staff(soci::session& sql, const StoreScope& store, std::int64_t id, std::int64_t now);

// The random token of the staff member's binding code, made on first use.
std::optional<std::string> bind_token(soci::session& sql, const StoreScope& store, std::int64_t id);

struct StaffJob {
  std::int64_t id = 0;
  std::optional<std::int64_t> job_id{};
};
// Live staff of the store among `ids` with their jobs, in no particular order.
std::vector<StaffJob> staff_jobs(soci::session& sql, const StoreScope& store,
                                 const std::vector<std::int64_t>& ids);

// Stored permission keys as a list (a malformed value reads as none).
std::vector<std::string> parse_permissions(const std::string& stored);

}  // namespace korva::server::staff
