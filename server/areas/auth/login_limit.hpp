#pragma once
// Login failures per mobile. After Settings::login_max_failures wrong passwords in a row
// (each within Settings::login_lock of the previous) the mobile is locked for
// Settings::login_lock; a successful login clears the count.
#include <cstdint>
#include <optional>
#include <string>

#include "core/context.hpp"

namespace korva::server::auth {

// Throws ApiError(kTooMany) while the mobile is locked.
void check_not_locked(Ctx& ctx, const std::string& mobile);

// Records a wrong password and throws the matching ApiError: kRefused with the remaining
// tries, or kTooMany when this failure locked the mobile.
[[noreturn]] void fail_login(Ctx& ctx, const std::string& mobile, const std::string& message);

void clear_failures(Ctx& ctx, const std::string& mobile);

}  // namespace korva::server::auth
