/*
 * Limits register and reset-password tries per client address to the configured count per hour
 * (3600 seconds), under the rule name "code-check".
 */
#include "areas/auth/auth.hpp"
#include "core/rate_limit.hpp"

namespace korva::server::auth {

void take_code_check(Ctx& ctx) {
  take_rate(ctx, RateRule{"code-check", ctx.settings().code_checks_per_address_hour, 3600},
            ctx.request().client_address, "操作过于频繁，请稍后再试");
}

}  // namespace korva::server::auth
