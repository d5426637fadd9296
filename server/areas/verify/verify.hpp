#pragma once
// Text-message codes. GET /api/verify/code sends a six-digit code to a mobile after a correct
// picture captcha, within rate limits per mobile and per client address; register and
// reset-password call consume() with the code the user typed.
#include <nlohmann/json.hpp>
#include <string>

#include "core/context.hpp"
#include "core/route.hpp"

namespace korva::server::verify {

inline constexpr std::size_t kCodeLength = 6;

nlohmann::json send_code(Ctx& ctx);

// Throws ApiError(kRefused) unless `code` is the newest unused, unexpired code of `mobile`.
// A wrong code counts against the code's attempts; at the limit the code is void.
void consume(Ctx& ctx, const std::string& mobile, const std::string& code);

void add_routes(RouteTable& routes);

}  // namespace korva::server::verify
