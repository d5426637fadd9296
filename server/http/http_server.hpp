#pragma once
// The HTTP side of `korva-server serve`, a thin RESTinio adapter: it turns each request into
// a korva::server::Request for the dispatcher, answers CORS preflights, and serves uploads,
// the built interface and update files.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/dispatcher.hpp"
#include "http/cors.hpp"
#include "korva/result.hpp"
#include "platform/upload_store.hpp"

namespace korva::server {

struct ListenAddress {
  std::string host = "127.0.0.1";
  std::uint16_t port = 8080;
};

// "127.0.0.1:8080", "[::1]:8080", ":8080" (all IPv4 addresses), "8080".
korva::Result<ListenAddress> parse_listen(const std::string& text);

// The interface runs its own scripts only (no inline script, no eval); the component kit
// sets inline styles; pictures may come from anywhere over http(s) or be data and blob
// addresses; the back end may sit on another origin. No page may frame it.
inline constexpr std::string_view kInterfacePolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data: blob: http: https:; font-src 'self' data:; "
    "connect-src 'self' http: https:; media-src 'self' data: blob:; worker-src 'self'; "
    "manifest-src 'self'; object-src 'none'; base-uri 'self'; form-action 'self'; "
    "frame-ancestors 'none'";

struct HttpOptions {
  ListenAddress listen;
  std::size_t threads = 2;
  std::size_t max_connections = 1024;                     // open at once; more wait to be accepted
  std::size_t max_body_bytes = std::size_t{6} << 20;      // larger bodies are answered 413 unread
  std::optional<std::filesystem::path> web_root;          // built interface, SPA fallback
  std::string content_security_policy{kInterfacePolicy};  // sent with the interface's files
  std::optional<std::filesystem::path> update_root;       // served under /desktop/
};

// Runs until SIGINT or SIGTERM. Fails when the address cannot be bound.
korva::Status run_http_server(const HttpOptions& options, const Dispatcher& dispatcher,
                              const CorsPolicy& cors, const UploadStore& uploads);

}  // namespace korva::server
