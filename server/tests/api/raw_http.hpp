#pragma once
// A bare HTTP/1.1 client over one TCP connection to 127.0.0.1, for tests that need control
// over framing: split writes, keep-alive, pipelining, half-sent bodies, many open sockets.
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace korva::apitest {

struct RawResponse {
  int status = 0;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
};

class RawConnection {
 public:
  explicit RawConnection(int port);
  RawConnection(RawConnection&& other) noexcept;
  RawConnection& operator=(RawConnection&& other) noexcept;
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;
  ~RawConnection();

  [[nodiscard]] bool connected() const { return fd_ >= 0; }
  bool send(std::string_view bytes);
  // One answer framed by Content-Length; nullopt when the connection closed, failed or stayed
  // silent for `timeout` before a whole answer arrived.
  std::optional<RawResponse> read_response(std::chrono::milliseconds timeout);
  // True when the server closed the connection (end of stream or reset) within `timeout`.
  bool closed_by_peer(std::chrono::milliseconds timeout);
  void close();

 private:
  bool fill(std::chrono::steady_clock::time_point deadline);

  int fd_ = -1;
  std::string buffer_;
};

// The port of a base address such as "http://127.0.0.1:8080".
int port_of(const std::string& base);

// "POST <path> HTTP/1.1" with Host, a JSON content type and the body's length; no body.
std::string json_post_head(std::string_view path, std::size_t body_size);

}  // namespace korva::apitest
