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
  kUnavailable = 503,   // an outside service (SMS gateway) failed, or the database stayed busy
};

class ApiError : public std::runtime_error {
 public:
  ApiError(ErrorCode code, const std::string& message) : std::runtime_error(message), code_(code) {}
  [[nodiscard]] ErrorCode code() const { return code_; }

 private:
  ErrorCode code_;
};

inline ApiError invalid(const std::string& message) { return {ErrorCode::kInvalid, message}; }
inline ApiError unauthorized(const std::string& message = "登录状态已失效，请重新登录") {
  return {ErrorCode::kUnauthorized, message};
}
inline ApiError forbidden(const std::string& message = "没有操作权限") {
  return {ErrorCode::kForbidden, message};
}
inline ApiError not_found(const std::string& message) { return {ErrorCode::kNotFound, message}; }
inline ApiError conflict(const std::string& message) { return {ErrorCode::kConflict, message}; }
inline ApiError refused(const std::string& message) { return {ErrorCode::kRefused, message}; }
inline ApiError too_many(const std::string& message) { return {ErrorCode::kTooMany, message}; }
inline ApiError too_large(const std::string& message) { return {ErrorCode::kTooLarge, message}; }
inline ApiError unsupported(const std::string& message) {
  return {ErrorCode::kUnsupported, message};
}
inline ApiError unavailable(const std::string& message) {
  return {ErrorCode::kUnavailable, message};
}
// The database stayed busy or deadlocked: nothing was saved, the user may try again.
inline ApiError busy() { return {ErrorCode::kUnavailable, "系统繁忙，请重试"}; }

}  // namespace korva::server
