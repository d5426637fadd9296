#pragma once
// The update HTTP client: one libcurl handle per check or download, with the updater's
// fixed settings (user agent, 15 s to connect, 60 s for the whole exchange unless a request
// asks for less, up to 10 redirects, standard certificate verification).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "korva/result.hpp"

namespace korva::hotupdate {

inline constexpr const char* kUserAgent = "KorvaStoreAdmin/1.0.6";
inline constexpr long kTotalTimeoutSeconds = 60;

// Per-request limits of a GET.
struct RequestLimits {
  // Largest 2xx body kept; 0 for no cap. A larger announced Content-Length is refused before
  // the body is read, and a body growing past it is aborted.
  std::uint64_t max_body_bytes = 0;
  // The whole exchange, redirects included.
  long total_seconds = kTotalTimeoutSeconds;
};

struct HttpReply {
  // Set when no final response arrived (connection, TLS, timeout before the headers).
  std::optional<std::string> request_error;
  long status = 0;
  // Set when the final response's headers arrived but its body was not read completely
  // (also when it is larger than the request's cap).
  std::optional<std::string> body_error;
  std::string body;  // kept only for 2xx answers

  [[nodiscard]] bool success_status() const { return status >= 200 && status <= 299; }
};

class HttpClient {
 public:
  // Sees every chunk of a 2xx body as it arrives (used to hash while downloading).
  using ChunkObserver = std::function<void(std::string_view)>;

  // Fails with the library's own error text. Redirects may lead to plain http only when
  // `allow_http` is set (plain http is allowed for the update base, see update_base.hpp).
  static Result<HttpClient> create(bool allow_http);

  HttpClient(HttpClient&&) noexcept;
  HttpClient& operator=(HttpClient&&) noexcept;
  ~HttpClient();

  // A plain GET without extra headers.
  HttpReply get(const std::string& url, const ChunkObserver& observer = nullptr,
                const RequestLimits& limits = {});

 private:
  struct Handle;
  explicit HttpClient(std::unique_ptr<Handle> handle);
  std::unique_ptr<Handle> handle_;
};

}  // namespace korva::hotupdate
