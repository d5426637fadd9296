#pragma once
// Rate limits shared by every server process on one database: events are counted per kind
// and subject (a client address, an account) in fixed windows, in the table `rate_counts`.
// Taking one is a single conditional upsert, so parallel requests cannot pass the limit.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/context.hpp"

namespace korva::server {

struct RateRule {
  std::string_view kind;       // "captcha", "auth-code", ...
  int limit = 0;               // events per window; 0 or less: no limit
  std::int64_t window = 3600;  // seconds
};

// Counts one event of `rule.kind` for `subject`; throws too_many(message) instead when the
// current window already holds `rule.limit` of them.
void take_rate(Ctx& ctx, const RateRule& rule, const std::string& subject,
               std::string_view message);

}  // namespace korva::server
