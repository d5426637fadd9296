#include "areas/staff/job_repo.hpp"
#include "areas/staff/staff.hpp"
#include "areas/staff/staff_form_input.hpp"
#include "areas/staff/staff_repo.hpp"
#include "areas/staff/staff_rules.hpp"
#include "core/api_error.hpp"
#include "core/crypto.hpp"
#include "core/permissions.hpp"
#include "core/session_store.hpp"
#include "db/database.hpp"

namespace korva::server::staff {
namespace {

constexpr const char* kMobileTaken = "该手机号已被其他账号使用";

// Checks and saves the record in one transaction; answers its id.
std::int64_t save(Ctx& ctx, std::optional<std::int64_t> id, StaffInput& input,
                  const std::string& hash) {
  auto& sql = ctx.db();
  const auto store = ctx.store();
  const auto& editor = ctx.caller();
  auto& fields = input.fields;
  WriteTx tx(sql, ctx.dialect());
  if (fields.job_id && !find_job(sql, store, *fields.job_id)) throw not_found("岗位不存在");
  if (!fields.mobile.empty()) {
    const auto owner = mobile_owner(sql, fields.mobile);
    if (owner && owner != id) throw conflict(kMobileTaken);
  }
  std::int64_t saved = 0;
  if (id) {
    const auto target = find_staff(sql, store, *id);
    if (!target) throw not_found("员工不存在");
    check_may_change(editor, *target, Change::kEdit);
    const bool disabling = fields.status == kDisabled && target->fields.status == kActive;
    if (disabling) check_may_change(editor, *target, Change::kDisable);
    if (target->is_admin) {
      // Administrators hold every key whatever is stored; the brand's stays active.
      fields.permissions = target->fields.permissions;
      if (target->is_brand_admin) fields.status = kActive;
    } else {
      fields.permissions =
          checked_permissions(input.permissions.value_or(std::vector<std::string>{}), editor,
                              target->fields.permissions);
    }
    if (!update_staff(sql, store, *id, fields, hash, ctx.now())) throw not_found("员工不存在");
    // A disabled account, or one whose password another person set, is signed out at once.
    if (disabling || !hash.empty()) {
      const bool self = editor.account_id() == *id;
      revoke_account_sessions(sql, *id, ctx.now(),
                              self ? std::optional(editor.session_id()) : std::nullopt);
    }
    saved = *id;
  } else {
    fields.permissions = input.permissions
                             ? checked_permissions(*input.permissions, editor, {})
                             : std::vector<std::string>{std::string(kDefaultStaffPermission)};
    saved = insert_staff(sql, store, fields, hash, ctx.now());
  }
  tx.commit();
  return saved;
}

}  // namespace

nlohmann::json form(Ctx& ctx) {
  const auto& in = ctx.in();
  const auto id = in.id("id", "员工");
  auto input = read_staff_form(in);
  // Hashing is slow by design: done before the write transaction takes its lock.
  std::string hash;
  if (!input.password.empty()) {
    auto hashed = hash_password(input.password);
    if (!hashed) throw ApiError(ErrorCode::kInternal, hashed.error());
    hash = std::move(*hashed);
  }
  std::int64_t saved = 0;
  try {
    saved = save(ctx, id, input, hash);
  } catch (const soci::soci_error& e) {
    if (is_transient(e)) throw;
    // Two accounts given one mobile at the same moment: the unique index stops the second.
    if (!input.fields.mobile.empty() && mobile_owner(ctx.db(), input.fields.mobile) != id)
      throw conflict(kMobileTaken);
    throw;
  }
  // After the commit, so that no request in between caches the old keys or status again.
  forget_account(saved);
  return {{"id", saved}};
}

}  // namespace korva::server::staff
