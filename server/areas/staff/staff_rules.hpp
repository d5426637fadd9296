#pragma once
// Who may change whom, and which permission keys an editor may hand out. Pure rules over
// the caller and the stored record; the handlers apply them inside their transaction.
#include <string>
#include <vector>

#include "areas/staff/staff_repo.hpp"
#include "core/caller.hpp"

namespace korva::server::staff {

// The keys chosen in the permission tree, checked and put in catalogue order without
// repeats. Each must be a key of the catalogue ("*" is not one: 400). A key the staff member
// does not hold yet must be held by the editor (403), except the starting key
// `stats:my-performance`, which anyone who may add staff may give. Keys the staff member
// already holds may stay even when the editor lacks them, so an edit of other fields never
// fails on them; the editor can only take such keys away.
std::vector<std::string> checked_permissions(const std::vector<std::string>& wanted,
                                             const Caller& editor,
                                             const std::vector<std::string>& held);

enum class Change { kEdit, kDisable, kDelete };

// Throws when `editor` may not make `change` to `target`:
// - the brand administrator is changed by nobody but itself, and never disabled or deleted;
// - an administrator only by an administrator;
// - nobody disables or deletes their own account.
void check_may_change(const Caller& editor, const StaffRow& target, Change change);

}  // namespace korva::server::staff
