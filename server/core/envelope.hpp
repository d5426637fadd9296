#pragma once
// The one wire format of every API answer: {"code": 0, "msg": "ok", "data": …} on success,
// {"code": <non-zero>, "msg": "<Chinese message>", "data": null} on failure. Always HTTP 200.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "core/api_error.hpp"

namespace korva::server {

std::string envelope_ok(const nlohmann::json& data);
std::string envelope_error(ErrorCode code, std::string_view message);

}  // namespace korva::server
