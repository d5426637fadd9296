/*
 * Implements the per-mobile login lock over the login_failures table. count_try records each try
 * before its password is checked, fail_login turns the count it returned into the refusal, and
 * clear_failures deletes the row after a right password or a reset, so the next try starts a fresh
 * row.
 */
#include "areas/auth/login_limit.hpp"

#include "core/api_error.hpp"

namespace korva::server::auth {
namespace {

// Whole minutes rounded up: 61 seconds gives 2, 60 gives 1.
std::string minutes_text(std::int64_t seconds) { return std::to_string((seconds + 59) / 60); }

}  // namespace

LoginTry count_try(Ctx& ctx, const std::string& mobile) {
  const auto& settings = ctx.settings();
  const std::int64_t now = ctx.now();
  const std::int64_t window = settings.login_lock.count();
  const std::int64_t until = now + window;
  const int limit = settings.login_max_failures;
  // With a limit of 1 or less, the very first try sets the lock; otherwise a new row starts
  // unlocked.
  const std::int64_t first_lock = limit <= 1 ? until : 0;
  // The count restarts when the previous failure is older than the window; the lock is set
  // by the try that reaches the limit and kept otherwise. A locked row is not updated, so
  // the statement answers no row.
  LoginTry attempt{mobile, 0};
  std::int64_t locked_until = 0;
  ctx.db() << "INSERT INTO login_failures (mobile, failures, last_failed_at, locked_until) "
              "VALUES (:mobile, 1, :now, :first_lock) "
              "ON CONFLICT (mobile) DO UPDATE SET "
              "failures = CASE WHEN login_failures.last_failed_at + :window1 > :now1 "
              "THEN login_failures.failures + 1 ELSE 1 END, "
              "last_failed_at = :now2, "
              "locked_until = CASE WHEN (CASE WHEN login_failures.last_failed_at + :window2 > "
              ":now3 THEN login_failures.failures + 1 ELSE 1 END) >= :limit THEN :until "
              "ELSE login_failures.locked_until END "
              "WHERE login_failures.locked_until <= :now4 "
              "RETURNING failures, locked_until",
      soci::use(mobile, "mobile"), soci::use(now, "now"), soci::use(first_lock, "first_lock"),
      soci::use(window, "window1"), soci::use(now, "now1"), soci::use(now, "now2"),
      soci::use(window, "window2"), soci::use(now, "now3"), soci::use(limit, "limit"),
      soci::use(until, "until"), soci::use(now, "now4"), soci::into(attempt.failures),
      soci::into(locked_until);
  // No row back means the update's WHERE failed, i.e. the mobile is still locked; the remaining
  // time is then read separately.
  if (!ctx.db().got_data()) {
    std::int64_t current = until;
    ctx.db() << "SELECT locked_until FROM login_failures WHERE mobile = :mobile",
        soci::use(mobile, "mobile"), soci::into(current);
    // If the row vanished in between, current keeps until; the wait shown is at least 1 minute.
    throw too_many("登录失败次数过多，请 " +
                   minutes_text(std::max<std::int64_t>(current - now, 1)) + " 分钟后再试");
  }
  return attempt;
}

void fail_login(Ctx& ctx, const LoginTry& attempt, const std::string& message) {
  const auto& settings = ctx.settings();
  const std::int64_t window = settings.login_lock.count();
  // Failures reach the limit only on the try whose upsert set the lock, so the full lock time is
  // shown.
  if (attempt.failures >= settings.login_max_failures) {
    throw too_many("登录失败次数过多，请 " + minutes_text(window) + " 分钟后再试");
  }
  const int left = settings.login_max_failures - attempt.failures;
  // Warns on the last two tries: with a limit of 5, failures 3 leaves 2 and failures 4 leaves 1.
  if (left <= 2) {
    throw refused(message + "，再错 " + std::to_string(left) + " 次将锁定 " + minutes_text(window) +
                  " 分钟");
  }
  throw refused(message);
}

void clear_failures(Ctx& ctx, const std::string& mobile) {
  ctx.db() << "DELETE FROM login_failures WHERE mobile = :m", soci::use(mobile, "m");
}

}  // namespace korva::server::auth
