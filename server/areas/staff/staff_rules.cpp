/*
 * Decides whether an editor may edit, disable or delete a staff account, and which permission keys
 * the editor may assign. Failures throw the invalid, forbidden or refused errors. Neither function
 * touches the database.
 */
#include "areas/staff/staff_rules.hpp"

#include <algorithm>
#include <set>

#include "core/api_error.hpp"
#include "core/permissions.hpp"

namespace korva::server::staff {

std::vector<std::string> checked_permissions(const std::vector<std::string>& wanted,
                                             const Caller& editor,
                                             const std::vector<std::string>& held) {
  // The set drops repeats; the output order comes from walking the catalogue, so wanted
  // ["b","a","b"] with catalogue order a, b returns ["a","b"].
  const std::set<std::string> chosen(wanted.begin(), wanted.end());
  for (const auto& key : chosen) {
    if (key == "*" || !is_known_permission(key)) throw invalid("未知的权限：" + key);
  }
  std::vector<std::string> out;
  for (const auto& group : permission_catalogue()) {
    for (const auto& entry : group.keys) {
      const std::string key(entry.key);
      if (!chosen.contains(key)) continue;
      const bool kept = std::find(held.begin(), held.end(), key) != held.end();
      if (!kept && key != kDefaultStaffPermission && !editor.holds(key)) {
        throw forbidden("不能分配您自己没有的权限：" + std::string(entry.title) + "（" + key +
                        "）");
      }
      out.push_back(key);
    }
  }
  return out;
}

void check_may_change(const Caller& editor, const StaffRow& target, Change change) {
  // The self checks run first, so an editor acting on their own account gets the specific message.
  // A brand administrator target passes the next test only when it is the editor's own account and
  // the change is an edit.
  const bool self = editor.account_id() == target.id;
  if (self && change == Change::kDelete) throw refused("不能删除自己的账号");
  if (self && change == Change::kDisable) throw refused("不能停用自己的账号");
  if (target.is_brand_admin && (!self || change != Change::kEdit)) {
    throw refused("品牌管理员的账号不能在这里修改、停用或删除");
  }
  if (target.is_admin && !editor.is_admin()) throw forbidden("只有管理员可以修改管理员的账号");
}

}  // namespace korva::server::staff
