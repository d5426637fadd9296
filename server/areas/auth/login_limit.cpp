#include "areas/auth/login_limit.hpp"

#include "core/api_error.hpp"

namespace korva::server::auth {
namespace {

std::string minutes_text(std::int64_t seconds) { return std::to_string((seconds + 59) / 60); }

}  // namespace

void check_not_locked(Ctx& ctx, const std::string& mobile) {
  std::int64_t locked_until = 0;
  ctx.db() << "SELECT locked_until FROM login_failures WHERE mobile = :m", soci::use(mobile),
      soci::into(locked_until);
  if (ctx.db().got_data() && locked_until > ctx.now()) {
    throw too_many("登录失败次数过多，请 " + minutes_text(locked_until - ctx.now()) +
                   " 分钟后再试");
  }
}

void fail_login(Ctx& ctx, const std::string& mobile, const std::string& message) {
  auto& sql = ctx.db();
  const auto& settings = ctx.settings();
  const std::int64_t now = ctx.now();
  const std::int64_t window = settings.login_lock.count();
  int failures = 0;
  {
    WriteTx tx(sql, ctx.dialect());
    int previous = 0;
    std::int64_t last = 0;
    sql << "SELECT failures, last_failed_at FROM login_failures WHERE mobile = :m",
        soci::use(mobile), soci::into(previous), soci::into(last);
    failures = (sql.got_data() && last + window > now) ? previous + 1 : 1;
    std::int64_t locked_until = 0;
    if (failures >= settings.login_max_failures) {
      locked_until = now + window;
    }
    const int stored = locked_until > 0 ? 0 : failures;
    sql << "INSERT INTO login_failures (mobile, failures, last_failed_at, locked_until) VALUES "
           "(:m, :f, :t, :l) "
           "ON CONFLICT (mobile) DO UPDATE SET failures = excluded.failures, "
           "last_failed_at = excluded.last_failed_at, locked_until = excluded.locked_until",
        soci::use(mobile), soci::use(stored), soci::use(now), soci::use(locked_until);
    tx.commit();
  }
  if (failures >= settings.login_max_failures) {
    throw too_many("登录失败次数过多，请 " + minutes_text(window) + " 分钟后再试");
  }
  const int left = settings.login_max_failures - failures;
  if (left <= 2) {
    throw refused(message + "，再错 " + std::to_string(left) + " 次将锁定 " + minutes_text(window) +
                  " 分钟");
  }
  throw refused(message);
}

void clear_failures(Ctx& ctx, const std::string& mobile) {
  ctx.db() << "DELETE FROM login_failures WHERE mobile = :m", soci::use(mobile);
}

}  // namespace korva::server::auth
