#pragma once
// The update HTTP client: one libcurl handle per check or download, with the updater's
// fixed settings (user agent, 15 s to connect, 60 s for the whole exchange, up to 10
// redirects, standard certificate verification).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "korva/result.hpp"

namespace korva::hotupdate {

inline constexpr const char* kUserAgent = "KorvaStoreAdmin/1.0.6";

struct HttpReply {
  // Set when no final response arrived (connection, TLS, timeout before the headers).
  std::optional<std::string> request_error;
  long status = 0;
  // Set when the final response's headers arrived but its body was not read completely.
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
  HttpReply get(const std::string& url, const ChunkObserver& observer = nullptr);

 private:
  struct Handle;
  explicit HttpClient(std::unique_ptr<Handle> handle);
  std::unique_ptr<Handle> handle_;
};

}  // namespace korva::hotupdate
