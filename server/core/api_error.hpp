#pragma once
// Typed failures of an endpoint. Handlers throw them; the dispatcher turns each into the
// envelope (HTTP 200, non-zero `code`, Chinese `msg`) in one place.
#include <stdexcept>
#include <string>

namespace korva::server {

// Envelope codes. 0 is success; 401 makes the interface offer a new login.
enum class ErrorCode : int {
  kInvalid = 400,       // malformed body, wrong key type, a value out of its rules
  kUnauthorized = 401,  // no session, or an expired or revoked one
  kForbidden = 403,     // the caller lacks the permission key or role
  kNotFound = 404,      // no such record (or one outside the caller's store or brand)
  kMethod = 405,        // the path exists with another method
  kConflict = 409,      // the record already exists (mobile already registered, ...)
  kTooLarge = 413,      // body over its limit
  kUnsupported = 415,   // upload that is not an image
  kRefused = 422,       // a business rule refused the request (wrong password, wrong code)
  kTooMany = 429,       // rate limit or login lockout
  kInternal = 500,      // anything unexpected; details only in the server log
  kUnavailable = 503,   // an outside service (SMS gateway) failed
};

class ApiError : public std::runtime_error {
 public:
  ApiError(ErrorCode code, std::string message)
      : std::runtime_error(std::move(message)), code_(code) {}
  [[nodiscard]] ErrorCode code() const { return code_; }

 private:
  ErrorCode code_;
};

inline ApiError invalid(std::string message) { return {ErrorCode::kInvalid, std::move(message)}; }
inline ApiError unauthorized(std::string message = "登录状态已失效，请重新登录") {
  return {ErrorCode::kUnauthorized, std::move(message)};
}
inline ApiError forbidden(std::string message = "没有操作权限") {
  return {ErrorCode::kForbidden, std::move(message)};
}
inline ApiError not_found(std::string message) {
  return {ErrorCode::kNotFound, std::move(message)};
}
inline ApiError conflict(std::string message) { return {ErrorCode::kConflict, std::move(message)}; }
inline ApiError refused(std::string message) { return {ErrorCode::kRefused, std::move(message)}; }
inline ApiError too_many(std::string message) { return {ErrorCode::kTooMany, std::move(message)}; }
inline ApiError too_large(std::string message) {
  return {ErrorCode::kTooLarge, std::move(message)};
}
inline ApiError unsupported(std::string message) {
  return {ErrorCode::kUnsupported, std::move(message)};
}
inline ApiError unavailable(std::string message) {
  return {ErrorCode::kUnavailable, std::move(message)};
}

}  // namespace korva::server
