#include "core/rate_limit.hpp"

#include "core/api_error.hpp"

namespace korva::server {
namespace {

constexpr std::int64_t kKeepSeconds = 2 * 24 * 3600;  // longer than any window
constexpr std::int64_t kPurgeEvery = 600;

// Windows that ended long ago are dropped now and then (at most once every ten minutes per
// process), so the table holds only recent counts.
void purge_now_and_then(std::atomic<std::int64_t>& last_purge, soci::session& sql,
                        std::int64_t now) {
  auto last = last_purge.load();
  if (now - last < kPurgeEvery || !last_purge.compare_exchange_strong(last, now)) return;
  const std::int64_t before = now - kKeepSeconds;
  sql << "DELETE FROM rate_counts WHERE window_start < :before", soci::use(before, "before");
}

}  // namespace

void take_rate(Ctx& ctx, const RateRule& rule, const std::string& subject,
               std::string_view message) {
  if (rule.limit <= 0) return;
  const std::int64_t now = ctx.now();
  const std::int64_t window = std::max<std::int64_t>(rule.window, 1);
  const std::int64_t start = now - now % window;
  const std::string kind(rule.kind);
  auto& sql = ctx.db();
  purge_now_and_then(ctx.services.last_rate_purge, sql, now);
  int count = 0;
  sql << "INSERT INTO rate_counts (kind, subject, window_start, count) "
         "VALUES (:kind, :subject, :start, 1) "
         "ON CONFLICT (kind, subject, window_start) DO UPDATE SET count = rate_counts.count + 1 "
         "WHERE rate_counts.count < :limit "
         "RETURNING count",
      soci::use(kind, "kind"), soci::use(subject, "subject"), soci::use(start, "start"),
      soci::use(rule.limit, "limit"), soci::into(count);
  if (!sql.got_data()) throw too_many(std::string(message));
}

}  // namespace korva::server
