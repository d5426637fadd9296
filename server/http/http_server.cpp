#include "http/http_server.hpp"

#include <spdlog/spdlog.h>

#include <chrono>
#include <csignal>
#include <restinio/all.hpp>
#include <thread>

#include "core/api_error.hpp"
#include "core/body_decoding.hpp"
#include "core/envelope.hpp"
#include "http/static_files.hpp"

namespace korva::server {
namespace {

using Traits = restinio::traits_t<restinio::asio_timer_manager_t, restinio::null_logger_t>;
using RequestHandle = restinio::request_handle_t;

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
      status = route(req, method, path);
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
                         cross_allowed);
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

  static int send_file(const RequestHandle& req, const std::filesystem::path& file,
                       std::string_view mime, std::string_view cache, const std::string& origin,
                       bool cross_allowed) {
    auto out = req->create_response(restinio::status_ok());
    out.append_header(restinio::http_field::content_type, std::string(mime));
    out.append_header(restinio::http_field::cache_control, std::string(cache));
    out.append_header("X-Content-Type-Options", "nosniff");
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
  restinio::asio_ns::io_context io;
  auto settings =
      restinio::server_settings_t<Traits>{}
          .address(options.listen.host)
          .port(options.listen.port)
          .request_handler(Adapter(options, dispatcher, cors, uploads))
          .incoming_http_msg_limits(
              restinio::incoming_http_msg_limits_t{}.max_body_size(options.max_body_bytes))
          .read_next_http_message_timelimit(std::chrono::seconds(60))
          .write_http_response_timelimit(std::chrono::seconds(60))
          .handle_request_timeout(std::chrono::seconds(60))
          .socket_options_setter([](auto& socket_options) {
            socket_options.set_option(restinio::asio_ns::ip::tcp::no_delay{true});
          });
  restinio::http_server_t<Traits> server{restinio::external_io_context(io), std::move(settings)};

  std::string failure;
  restinio::asio_ns::signal_set signals(io, SIGINT, SIGTERM);
  signals.async_wait([&](const restinio::asio_ns::error_code& ec, int signal) {
    if (ec) return;
    spdlog::info("signal {}: stopping", signal);
    server.close_async([&] { io.stop(); }, [&](const std::exception_ptr&) { io.stop(); });
  });
  server.open_async(
      [&] { spdlog::info("listening on {}:{}", options.listen.host, options.listen.port); },
      [&](const std::exception_ptr& error) {
        try {
          std::rethrow_exception(error);
        } catch (const std::exception& e) {
          failure = e.what();
        }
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
  if (!failure.empty())
    return korva::prefixed(
        "无法监听 " + options.listen.host + ":" + std::to_string(options.listen.port) + "：",
        failure);
  return korva::ok_status();
}

}  // namespace korva::server
