#pragma once
// A response of the `app` scheme.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/scheme.hpp"

namespace korva::frontend {

using Response = platform::SchemeResponse;

// Status 200 with the content type as given, the cache rule of `key` and an open CORS header.
Response build_response(std::vector<std::uint8_t> body, std::string mime, std::string_view key);

// The "非法路径" answer (status 400).
Response bad_request();

// The not-found answer (status 404) for the normalised key; `hot` names the active source.
Response not_found(std::string_view key, bool hot);

}  // namespace korva::frontend
