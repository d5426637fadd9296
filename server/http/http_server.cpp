#include "http/http_server.hpp"

#include <spdlog/spdlog.h>

#include <charconv>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdint>
#include <thread>

#include "core/api_error.hpp"
#include "core/body_decoding.hpp"
#include "core/envelope.hpp"
#include "http/listener.hpp"
#include "http/restinio_traits.hpp"
#include "http/static_files.hpp"

namespace korva::server {
namespace {

using RequestHandle = restinio::request_handle_t;

// Set by the parser on a request whose Content-Length is over the body limit; the request is
// answered 413 and its body never kept. The field is removed from every request first, so a
// client cannot send it.
constexpr std::string_view kBodyTooLarge = "X-Korva-Body-Too-Large";

// A body over the limit but at most this many times it is read and dropped, then answered,
// and the connection stays open; the client sees the answer whatever it does. A larger one is
// answered from its headers at once and the connection closed, unread: a client still sending
// it may then see the connection reset before it reads the answer.
constexpr std::uint64_t kDropFactor = 4;

bool answer_unread(std::uint64_t announced, std::uint64_t limit) {
  return announced / kDropFactor > limit;
}

// RESTinio's parser callbacks, with one change: a body announced over the limit no longer
// fails the parse (which closes the connection without any answer). Its bytes are dropped,
// or, when it is very large, not read at all (http_parser ends a message at its headers when
// the callback answers 1).
http_parser_settings parser_settings() {
  auto settings = restinio::impl::create_parser_settings<restinio::default_http_methods_t>();
  settings.on_headers_complete = [](http_parser* parser) -> int {
    auto* ctx = static_cast<restinio::impl::http_parser_ctx_t*>(parser->data);
    ctx->m_header.remove_all_of(kBodyTooLarge);
    const std::uint64_t limit = ctx->m_limits.max_body_size();
    if (parser->content_length != ULLONG_MAX && parser->content_length > limit) {
      ctx->m_leading_headers_completed = true;
      ctx->m_header.set_field(std::string(kBodyTooLarge), std::to_string(parser->content_length));
      return answer_unread(parser->content_length, limit) ? 1 : 0;
    }
    return restinio::impl::restinio_headers_complete_cb(parser);
  };
  settings.on_body = [](http_parser* parser, const char* at, std::size_t length) -> int {
    auto* ctx = static_cast<restinio::impl::http_parser_ctx_t*>(parser->data);
    if (ctx->m_header.has_field(kBodyTooLarge)) return 0;
    return restinio::impl::restinio_body_cb(parser, at, length);
  };
  return settings;
}

std::string bearer_of(std::string_view authorization) {
  constexpr std::string_view kScheme = "bearer ";
  if (authorization.size() <= kScheme.size()) return {};
  for (std::size_t i = 0; i < kScheme.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(authorization[i])) != kScheme[i]) return {};
  }
  auto token = authorization.substr(kScheme.size());
  while (!token.empty() && token.front() == ' ') token.remove_prefix(1);
  while (!token.empty() && token.back() == ' ') token.remove_suffix(1);
  return std::string(token);
}

class Adapter {
 public:
  Adapter(const HttpOptions& options, const Dispatcher& dispatcher, const CorsPolicy& cors,
          const UploadStore& uploads)
      : options_(options), dispatcher_(dispatcher), cors_(cors), uploads_(uploads) {}

  restinio::request_handling_status_t operator()(const RequestHandle& req) const {
    const auto started = std::chrono::steady_clock::now();
    const auto method = req->header().method();
    const std::string path(req->header().path());
    int status = 0;
    try {
      status =
          req->header().has_field(kBodyTooLarge) ? too_large(req, path) : route(req, method, path);
    } catch (const std::exception& e) {
      spdlog::error("{} {}: {}", method.c_str(), path, e.what());
      status = plain(req, restinio::status_internal_server_error(), "服务器内部错误");
    }
    if (spdlog::should_log(spdlog::level::debug)) {
      const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
          std::chrono::steady_clock::now() - started);
      spdlog::debug("{} {} {} {}us", method.c_str(), path, status, elapsed.count());
    }
    return restinio::request_accepted();
  }

 private:
  int route(const RequestHandle& req, restinio::http_method_id_t method,
            const std::string& path) const {
    const std::string origin(req->header().get_field_or(restinio::http_field::origin, ""));
    const bool cross_allowed = cors_.allows(origin);
    if (method == restinio::http_method_options()) return preflight(req, origin, cross_allowed);
    if (path.rfind("/api/", 0) == 0) return api(req, method, path, origin, cross_allowed);
    if (method != restinio::http_method_get()) {
      return plain(req, restinio::status_method_not_allowed(), "Method Not Allowed");
    }
    if (path.rfind("/uploads/", 0) == 0) {
      if (const auto file = uploads_.find(std::string_view(path).substr(9))) {
        return send_file(req, file->path, file->mime, "public, max-age=31536000, immutable", origin,
                         cross_allowed);
      }
      return plain(req, restinio::status_not_found(), "Not Found");
    }
    if (options_.update_root && path.rfind("/desktop/", 0) == 0) {
      if (const auto file =
              resolve_static(*options_.update_root, std::string_view(path).substr(8))) {
        return send_file(req, *file, mime_for(*file), "no-cache", origin, cross_allowed);
      }
      return plain(req, restinio::status_not_found(), "Not Found");
    }
    if (options_.web_root) {
      auto file =
          resolve_static(*options_.web_root, path == "/" ? "/index.html" : std::string_view(path));
      if (!file && wants_index_fallback(path))
        file = resolve_static(*options_.web_root, "/index.html");
      if (file) {
        const bool hashed = path.rfind("/assets/", 0) == 0;
        return send_file(req, *file, mime_for(*file),
                         hashed ? "public, max-age=31536000, immutable" : "no-cache", origin,
                         cross_allowed, options_.content_security_policy);
      }
    }
    return plain(req, restinio::status_not_found(), "Not Found");
  }

  int api(const RequestHandle& req, restinio::http_method_id_t method, const std::string& path,
          const std::string& origin, bool cross_allowed) const {
    Request request;
    request.method = method == restinio::http_method_get()    ? Method::kGet
                     : method == restinio::http_method_post() ? Method::kPost
                                                              : Method::kOther;
    request.path = path;
    request.content_type =
        std::string(req->header().get_field_or(restinio::http_field::content_type, ""));
    request.bearer = bearer_of(req->header().get_field_or(restinio::http_field::authorization, ""));
    request.host = std::string(req->header().get_field_or(restinio::http_field::host, ""));
    request.idempotency_key = std::string(req->header().get_field_or("Idempotency-Key", ""));
    request.client_address = req->remote_endpoint().address().to_string();
    Response response;
    try {
      request.query = decode_query(req->header().query());
      request.body = req->body();
      response = dispatcher_.handle(request);
    } catch (const ApiError& e) {
      response.body = envelope_error(e.code(), e.what());
    }
    auto out = req->create_response(restinio::http_status_line_t{
        restinio::http_status_code_t{static_cast<std::uint16_t>(response.status)}, "OK"});
    out.append_header(restinio::http_field::content_type, response.content_type);
    out.append_header(restinio::http_field::cache_control, "no-store");
    add_cors(out, origin, cross_allowed);
    for (const auto& [name, value] : response.headers) out.append_header(name, value);
    out.set_body(std::move(response.body));
    out.done();
    return response.status;
  }

  // The body was announced over the hard limit and dropped. When it was not even read, the
  // connection closes after the answer, so its bytes are never taken for a next request.
  int too_large(const RequestHandle& req, const std::string& path) const {
    const std::string origin(req->header().get_field_or(restinio::http_field::origin, ""));
    const std::string message =
        "请求内容过大（上限 " + std::to_string(options_.max_body_bytes / 1024) + " KB）";
    std::uint64_t announced = 0;
    const auto field = req->header().get_field_or(kBodyTooLarge, "0");
    std::from_chars(field.data(), field.data() + field.size(), announced);
    const bool unread = answer_unread(announced, options_.max_body_bytes);
    const bool api = path.rfind("/api/", 0) == 0;
    auto out =
        req->create_response(api ? restinio::status_ok() : restinio::status_payload_too_large());
    out.append_header(restinio::http_field::content_type,
                      api ? "application/json; charset=utf-8" : "text/plain; charset=utf-8");
    if (api) {
      out.append_header(restinio::http_field::cache_control, "no-store");
      add_cors(out, origin, cors_.allows(origin));
    }
    if (unread) out.connection_close();
    out.set_body(api ? envelope_error(ErrorCode::kTooLarge, message) : message);
    out.done();
    return api ? 200 : 413;
  }

  int preflight(const RequestHandle& req, const std::string& origin, bool cross_allowed) const {
    if (!cross_allowed) return plain(req, restinio::status_forbidden(), "Origin Not Allowed");
    auto out = req->create_response(restinio::status_no_content());
    add_cors(out, origin, true);
    out.append_header("Access-Control-Allow-Methods", std::string(CorsPolicy::kMethods));
    out.append_header("Access-Control-Allow-Headers", std::string(CorsPolicy::kHeaders));
    out.append_header("Access-Control-Max-Age", std::string(CorsPolicy::kMaxAge));
    out.done();
    return 204;
  }

  template <typename Out>
  static void add_cors(Out& out, const std::string& origin, bool cross_allowed) {
    if (!cross_allowed) return;
    out.append_header("Access-Control-Allow-Origin", origin);
    out.append_header("Vary", "Origin");
  }

  // `policy`: the Content-Security-Policy of the interface's files (which also may not be
  // framed); empty for uploads and update files.
  static int send_file(const RequestHandle& req, const std::filesystem::path& file,
                       std::string_view mime, std::string_view cache, const std::string& origin,
                       bool cross_allowed, std::string_view policy = {}) {
    auto out = req->create_response(restinio::status_ok());
    out.append_header(restinio::http_field::content_type, std::string(mime));
    out.append_header(restinio::http_field::cache_control, std::string(cache));
    out.append_header("X-Content-Type-Options", "nosniff");
    if (!policy.empty()) {
      out.append_header("Content-Security-Policy", std::string(policy));
      out.append_header("X-Frame-Options", "DENY");
    }
    add_cors(out, origin, cross_allowed);
    out.set_body(restinio::sendfile(file.string()));
    out.done();
    return 200;
  }

  static int plain(const RequestHandle& req, restinio::http_status_line_t status,
                   std::string_view text) {
    const int code = static_cast<int>(status.status_code().raw_code());
    req->create_response(std::move(status))
        .append_header(restinio::http_field::content_type, "text/plain; charset=utf-8")
        .set_body(std::string(text))
        .done();
    return code;
  }

  const HttpOptions& options_;
  const Dispatcher& dispatcher_;
  const CorsPolicy& cors_;
  const UploadStore& uploads_;
};

}  // namespace

korva::Result<ListenAddress> parse_listen(const std::string& text) {
  ListenAddress out;
  std::string port_text = text;
  if (const auto colon = text.rfind(':'); colon != std::string::npos) {
    out.host = text.substr(0, colon);
    port_text = text.substr(colon + 1);
    if (out.host.size() >= 2 && out.host.front() == '[' && out.host.back() == ']') {
      out.host = out.host.substr(1, out.host.size() - 2);
    }
    if (out.host.empty()) out.host = "0.0.0.0";
  }
  int port = -1;
  try {
    std::size_t used = 0;
    port = std::stoi(port_text, &used);
    if (used != port_text.size()) port = -1;
  } catch (const std::exception&) {
    port = -1;
  }
  if (port < 1 || port > 65535) return korva::fail("监听地址有误：" + text);
  out.port = static_cast<std::uint16_t>(port);
  return out;
}

korva::Status run_http_server(const HttpOptions& options, const Dispatcher& dispatcher,
                              const CorsPolicy& cors, const UploadStore& uploads) {
  // Connections hold slots until they end, which may be while the io_context is destroyed.
  const auto slots = std::make_shared<ConnectionSlots>(options.max_connections);
  restinio::asio_ns::io_context io;
  HttpSettings settings;
  settings.request_handler(Adapter(options, dispatcher, cors, uploads))
      .incoming_http_msg_limits(
          restinio::incoming_http_msg_limits_t{}.max_body_size(options.max_body_bytes))
      .read_next_http_message_timelimit(std::chrono::seconds(60))
      .write_http_response_timelimit(std::chrono::seconds(60))
      .handle_request_timeout(std::chrono::seconds(60))
      // With one request at a time, a connection whose handler answers at once starts
      // reading the next request twice: after the handler and again when the answer is
      // written. When the next request's headers came in between (another thread ran the
      // read first), the second start resets the half-read request, its body then fails to
      // parse and the connection closes without an answer. Two slots keep the connection
      // from being full while the answer is written, and that second start never happens.
      .max_pipelined_requests(2)
      .socket_options_setter([](auto& socket_options) {
        socket_options.set_option(restinio::asio_ns::ip::tcp::no_delay{true});
      });
  auto connection_settings = std::make_shared<Listener::ConnectionSettings>(
      settings, parser_settings(), settings.timer_factory()->create(io));
  const auto listener = std::make_shared<Listener>(io, settings, connection_settings, slots);
  if (const auto opened = listener->open(options.listen); !opened) {
    return korva::prefixed(
        "无法监听 " + options.listen.host + ":" + std::to_string(options.listen.port) + "：",
        opened.error());
  }
  spdlog::info("listening on {}:{}, at most {} connections", options.listen.host,
               options.listen.port, options.max_connections);

  restinio::asio_ns::signal_set signals(io, SIGINT, SIGTERM);
  signals.async_wait([&](const restinio::asio_ns::error_code& ec, int signal) {
    if (ec) return;
    spdlog::info("signal {}: stopping", signal);
    listener->close();
    io.stop();
  });

  // A browser that drops a connection while a file is being sent must not end the server:
  // without this, writing to the closed socket raises SIGPIPE, whose default kills the process.
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<std::thread> pool;
  const std::size_t threads = std::max<std::size_t>(options.threads, 1);
  pool.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) pool.emplace_back([&io] { io.run(); });
  for (auto& thread : pool) thread.join();
  return korva::ok_status();
}

}  // namespace korva::server
