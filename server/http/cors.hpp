/*
 * Holds the origins allowed cross-origin access, along with the fixed method, header and max-age
 * values sent in preflight answers.
 */
#pragma once
// Cross-origin access for the desktop shell (app://localhost) and configured browser origins.
#include <string>
#include <string_view>
#include <vector>

namespace korva::server {

class CorsPolicy {
 public:
  explicit CorsPolicy(std::vector<std::string> origins) : origins_(std::move(origins)) {}
  [[nodiscard]] bool allows(std::string_view origin) const;
  [[nodiscard]] const std::vector<std::string>& origins() const { return origins_; }

  static constexpr std::string_view kMethods = "GET, POST, OPTIONS";
  static constexpr std::string_view kHeaders = "Authorization, Content-Type, Idempotency-Key";
  // Seconds a browser may cache a preflight answer, sent as Access-Control-Max-Age.
  static constexpr std::string_view kMaxAge = "600";

 private:
  std::vector<std::string> origins_;
};

}  // namespace korva::server
