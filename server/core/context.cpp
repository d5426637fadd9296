/*
 * Implements the per-request handler context: it fixes the request time at construction, leases a
 * database connection only on first use and keeps it until the context is destroyed, and resolves
 * the bearer token to a caller at most once. Scope and file accessors check the route's declared
 * access or file flag and throw kInternal when a handler asks for something the route does not
 * allow. The Dispatcher fills the input and files and reads back the file answer.
 */
#include "core/context.hpp"

#include "core/api_error.hpp"
#include "core/local_time.hpp"
#include "core/session_store.hpp"

namespace korva::server {

Ctx::Ctx(Services& services_in, const Request& request, const Route& route)
    : services(services_in), request_(request), route_(route), now_(services_in.now()) {}

soci::session& Ctx::db() {
  // The connection is taken from the pool only when first needed; routes that never touch the
  // database lease none.
  if (!db_) db_.emplace(services.db.pool());
  return *db_;
}

const Caller& Ctx::caller() const {
  // Only a caller already resolved by optional_caller counts; this method never looks the session
  // up itself.
  if (!caller_) throw unauthorized("请先登录");
  return *caller_;
}

const Caller* Ctx::optional_caller() {
  // The flag is set first, so a missing or invalid token is also remembered and the session table
  // is queried at most once.
  if (!caller_looked_up_) {
    caller_looked_up_ = true;
    if (!caller_ && !request_.bearer.empty()) {
      caller_ = resolve_session(db(), request_.bearer, now_, services.settings.session_ttl.count());
    }
  }
  return caller_ ? &*caller_ : nullptr;
}

StoreScope Ctx::store() const {
  if (route_.access != Access::kStore) {
    // A programming error, not a client one: the dispatcher logs it and answers with the generic
    // internal message.
    throw ApiError(ErrorCode::kInternal, "route " + route_.path + " is not store-scoped");
  }
  return caller().store();
}

BrandScope Ctx::brand() const {
  if (route_.access == Access::kPublic) {
    throw ApiError(ErrorCode::kInternal, "route " + route_.path + " has no tenant scope");
  }
  return caller().brand();
}

void Ctx::send_file(std::string content_type, std::string bytes,
                    std::vector<std::pair<std::string, std::string>> headers) {
  if (!route_.file)
    throw ApiError(ErrorCode::kInternal, "route " + route_.path + " does not answer files");
  Response response;
  response.content_type = std::move(content_type);
  response.body = std::move(bytes);
  response.headers = std::move(headers);
  // Kept in file_; the dispatcher returns it in place of the envelope and drops the handler's
  // returned data.
  file_ = std::move(response);
}

std::string Ctx::local_time(std::int64_t unix_seconds) const {
  // Without a resolved caller, as on public routes, times are shown in kDefaultTimezone.
  return format_local(unix_seconds,
                      caller_ ? std::string_view(caller_->timezone()) : kDefaultTimezone);
}

}  // namespace korva::server
