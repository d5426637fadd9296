#pragma once
// The HTTP side of `korva-server serve`, a thin RESTinio adapter: it turns each request into
// a korva::server::Request for the dispatcher, answers CORS preflights, and serves uploads,
// the built interface and update files.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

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

struct HttpOptions {
  ListenAddress listen;
  std::size_t threads = 2;
  std::size_t max_body_bytes = std::size_t{6} << 20;  // larger bodies close the connection
  std::optional<std::filesystem::path> web_root;      // built interface, SPA fallback
  std::optional<std::filesystem::path> update_root;   // served under /desktop/
};

// Runs until SIGINT or SIGTERM. Fails when the address cannot be bound.
korva::Status run_http_server(const HttpOptions& options, const Dispatcher& dispatcher,
                              const CorsPolicy& cors, const UploadStore& uploads);

}  // namespace korva::server
