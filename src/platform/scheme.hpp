#pragma once
// A custom URL scheme answered by native code.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korva::platform {

struct SchemeResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::vector<std::uint8_t> body;

  // The first header of that name (exact case), if any.
  [[nodiscard]] std::optional<std::string> header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
      if (key == name) return value;
    }
    return std::nullopt;
  }
  [[nodiscard]] std::string body_text() const { return {body.begin(), body.end()}; }
};

// Computes the answer for a request path (the URI path without query, as received). The
// backend calls it on a new thread for every request and finishes the request on the main
// thread.
using SchemeHandler = std::function<SchemeResponse(std::string_view path)>;

}  // namespace korva::platform
