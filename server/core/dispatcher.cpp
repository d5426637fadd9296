/*
 * Implements the request pipeline: handle matches the route, then run checks the body size, checks
 * access, decodes the input by route kind and calls the handler, wrapping its data in the success
 * envelope or returning its file. handle runs the route again on transient database errors when it
 * is idempotent, after a short randomized pause, and turns every escaping exception into an error
 * envelope, logging internal details and hiding them behind a generic message.
 */
#include "core/dispatcher.hpp"

#include <spdlog/spdlog.h>

#include <chrono>
#include <random>
#include <thread>

#include "core/api_error.hpp"
#include "core/body_decoding.hpp"
#include "core/context.hpp"
#include "core/envelope.hpp"
#include "core/permissions.hpp"
#include "core/session_store.hpp"
#include "db/database.hpp"

namespace korva::server {
namespace {

// Allowance for part headers and boundary lines on top of the file bytes a multipart body may
// carry.
constexpr std::size_t kMultipartOverhead = std::size_t{64} * 1024;
// Runs of an idempotent route when the database is busy or deadlocked.
constexpr int kAttempts = 3;

// A short pause that grows and differs between requests, so two retried requests do not
// meet again at once.
int retry_pause(int attempt) {
  thread_local std::minstd_rand random(std::random_device{}());
  // Attempt 1 waits 10–49 ms, attempt 2 waits 20–59 ms; the random generator is per thread, so
  // request threads share no state.
  return 10 * attempt + static_cast<int>(random() % 40);
}

std::string_view method_name(Method method) {
  switch (method) {
    case Method::kGet:
      return "GET";
    case Method::kPost:
      return "POST";
    default:
      return "OTHER";
  }
}

std::string permission_title(std::string_view key) {
  for (const auto& group : permission_catalogue()) {
    for (const auto& entry : group.keys) {
      if (entry.key == key) return std::string(entry.title);
    }
  }
  // A key missing from the catalogue is shown as the key itself.
  return std::string(key);
}

nlohmann::json query_object(const std::map<std::string, std::string>& query) {
  nlohmann::json object = nlohmann::json::object();
  // Every value stays a string; Fields accessors convert "12" or "true" when a number or flag is
  // asked for.
  for (const auto& [key, value] : query) object[key] = value;
  return object;
}

void check_access(Ctx& ctx, const Route& route) {
  if (route.access == Access::kPublic) return;
  // No token at all gives "请先登录"; a token that resolves to no session gives the default
  // expired-session message below.
  if (ctx.request().bearer.empty()) throw unauthorized("请先登录");
  const Caller* caller = ctx.optional_caller();
  if (caller == nullptr) throw unauthorized();
  // The brand-administrator check comes before the keys, so a route needing both refuses with this
  // message first.
  if (route.brand_admin && !caller->is_brand_admin()) throw forbidden("仅品牌管理员可以操作");
  if (route.keys.empty()) return;
  // Holding any one of the route's keys is enough; an empty key list admits every signed-in
  // caller.
  for (const auto& key : route.keys) {
    if (caller->holds(key)) return;
  }
  // Only the first key is named in the refusal, with its catalogue title.
  throw forbidden("没有操作权限：" + permission_title(route.keys.front()) + "（" +
                  route.keys.front() + "）");
}

}  // namespace

Response Dispatcher::run(const Request& request, const Route& route) const {
  // The limit depends on the route kind: upload limit plus overhead for multipart routes, the JSON
  // limit otherwise, so an oversized body is refused before any session lookup.
  const std::size_t limit = route.multipart
                                ? services_.settings.max_upload_bytes + kMultipartOverhead
                                : services_.settings.max_json_bytes;
  if (request.body.size() > limit) {
    throw too_large("请求内容过大（上限 " + std::to_string(limit / 1024) + " KB）");
  }
  Ctx ctx(services_, request, route);
  check_access(ctx, route);
  if (route.multipart) {
    // Query fields are copied first and form fields overwrite same-named ones, so a form value
    // wins over the query.
    auto fields = request.query;
    ctx.files_ = decode_multipart(request.content_type, request.body,
                                  services_.settings.max_upload_bytes, &fields);
    ctx.input_.emplace(query_object(fields));
  } else if (request.method == Method::kGet) {
    ctx.input_.emplace(query_object(request.query));
  } else {
    // Every non-GET, non-multipart route reads a JSON body and needs the JSON Content-Type when
    // the body is not empty.
    require_json_type(request.content_type, request.body);
    ctx.input_.emplace(decode_json_object(request.body));
  }
  auto data = route.handler(ctx);
  if (ctx.file_) return std::move(*ctx.file_);
  Response response;
  response.body = envelope_ok(data);
  return response;
}

Response Dispatcher::handle(const Request& request) const {
  Response response;
  RouteTable::Match match{};
  const Route* route = routes_.find(request.method, request.path, match);
  if (route == nullptr) {
    // An unmatched path or method answers from here, before the try block, so it is never retried
    // or logged.
    response.body =
        match == RouteTable::Match::kWrongMethod
            ? envelope_error(ErrorCode::kMethod,
                             "接口不支持 " + std::string(method_name(request.method)) + " 请求")
            : envelope_error(ErrorCode::kNotFound, "接口不存在：" + request.path);
    return response;
  }
  try {
    for (int attempt = 1;; ++attempt) {
      try {
        // Each attempt builds a new Ctx, so a retry leases a fresh connection and resolves the
        // session again.
        return run(request, *route);
      } catch (const soci::soci_error& e) {
        if (!is_transient(e)) throw;
        // With kAttempts = 3 an idempotent route runs at most three times: failures on runs 1 and
        // 2 pause, a third gives busy(); any other route gives busy() on the first transient
        // error.
        if (route->idempotent && attempt < kAttempts) {
          // Another request holds what this one needs: let it finish, then run again.
          std::this_thread::sleep_for(std::chrono::milliseconds(retry_pause(attempt)));
          continue;
        }
        spdlog::warn("{} {}: database busy ({} attempts): {}", method_name(request.method),
                     request.path, attempt, e.get_error_message());
        // busy() is an ApiError, caught by the handler just below and sent as a 503 envelope.
        throw busy();
      }
    }
  } catch (const ApiError& e) {
    if (e.code() == ErrorCode::kInternal) {
      spdlog::error("{} {}: {}", method_name(request.method), request.path, e.what());
      // The message of a kInternal error goes only to the log; the client gets the fixed text.
      response.body = envelope_error(ErrorCode::kInternal, "服务器内部错误，请稍后再试");
    } else {
      response.body = envelope_error(e.code(), e.what());
    }
    // On file routes the HTTP status carries the code (404, 413, ...); other routes keep HTTP 200
    // and carry it only in the envelope.
    if (route->file) response.status = static_cast<int>(e.code());
  } catch (const soci::soci_error& e) {
    // get_error_message() leaves out the statement and its bound values.
    spdlog::error("{} {}: database: {}", method_name(request.method), request.path,
                  e.get_error_message());
    response.body = envelope_error(ErrorCode::kInternal, "服务器内部错误，请稍后再试");
    if (route->file) response.status = 500;
  } catch (const std::exception& e) {
    spdlog::error("{} {}: {}", method_name(request.method), request.path, e.what());
    response.body = envelope_error(ErrorCode::kInternal, "服务器内部错误，请稍后再试");
    if (route->file) response.status = 500;
  }
  return response;
}

}  // namespace korva::server
