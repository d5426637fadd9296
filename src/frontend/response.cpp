/*
 * Builds the three answers the resolver hands back: a 200 with type, cache and CORS headers, and
 * plain-text 400 and 404 answers that carry only a Content-Type header and a fixed or key-bearing
 * message.
 */
#include "frontend/response.hpp"

#include "frontend/mime.hpp"

namespace korva::frontend {
namespace {

constexpr std::string_view kPlainText = "text/plain; charset=utf-8";

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

}  // namespace

Response build_response(std::vector<std::uint8_t> body, std::string mime, std::string_view key) {
  const auto ext = extension_of(key);
  // Pages and JSON (for example index.html, version.json) must be fetched fresh; every other key,
  // including one with no extension, is cached for a year (31536000 s) as immutable.
  const bool no_store = ext && (*ext == "html" || *ext == "json");
  Response response;
  response.status = 200;
  response.headers = {
      {"Content-Type", std::move(mime)},
      {"Cache-Control", no_store ? "no-store" : "public, max-age=31536000, immutable"},
      {"Access-Control-Allow-Origin", "*"},
  };
  response.body = std::move(body);
  return response;
}

Response bad_request() {
  Response response;
  response.status = 400;
  response.headers = {{"Content-Type", std::string(kPlainText)}};
  response.body = bytes_of("非法路径");
  return response;
}

Response not_found(std::string_view key, bool hot) {
  std::string text = hot ? "热更资源" : "内置资源";
  text.append("中找不到 ").append(key);
  Response response;
  response.status = 404;
  response.headers = {{"Content-Type", std::string(kPlainText)}};
  response.body = bytes_of(text);
  return response;
}

}  // namespace korva::frontend
