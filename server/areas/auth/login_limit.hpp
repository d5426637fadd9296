#pragma once
// Login failures per mobile. After Settings::login_max_failures wrong passwords in a row
// (each within Settings::login_lock of the previous) the mobile is locked for
// Settings::login_lock; a right password clears the count.
//
// Every try is counted before its password is checked, in one conditional upsert that also
// refuses a locked mobile, so parallel tries can never check more passwords than the limit:
// the database orders them, and the try that reaches the limit sets the lock before any
// later one is counted. A right password then clears the count again. The lock only ever
// moves later.
#include <string>

#include "core/context.hpp"

namespace korva::server::auth {

struct LoginTry {
  std::string mobile;
  int failures = 0;  // wrong tries in a row, this one included
};

// Counts a try at a password of `mobile`; throws ApiError(kTooMany) while it is locked.
LoginTry count_try(Ctx& ctx, const std::string& mobile);

// The try's password was wrong: throws kRefused (with the tries left on the last two) or
// kTooMany when this try reached the limit.
[[noreturn]] void fail_login(Ctx& ctx, const LoginTry& attempt, const std::string& message);

// The password was right (or was reset): the count and any lock end.
void clear_failures(Ctx& ctx, const std::string& mobile);

}  // namespace korva::server::auth
