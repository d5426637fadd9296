#pragma once
// Picture captchas: GET /api/captcha/get hands out a picture and a one-time key; other
// areas call consume() with the key and the typed answer. A captcha is void after one
// check, right or wrong, and after Settings::captcha_ttl.
#include <nlohmann/json.hpp>
#include <string>

#include "core/context.hpp"
#include "core/route.hpp"

namespace korva::server::captcha {

nlohmann::json get(Ctx& ctx);

// Throws ApiError(kRefused) unless `answer` matches the captcha of `key`.
void consume(Ctx& ctx, const std::string& key, const std::string& answer);

void add_routes(RouteTable& routes);

}  // namespace korva::server::captcha
