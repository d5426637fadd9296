#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 for tests: canned answers per path, one request per
// connection, and a record of what was asked. Runs on its own thread until destroyed.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace korva::hotupdate::testing {

// Where the update server of the tests publishes the interface manifest.
inline constexpr const char* kManifestPath = "/desktop/frontend/latest.json";

struct CannedResponse {
  int status = 200;
  std::string reason = "OK";
  std::string body{};
  std::vector<std::pair<std::string, std::string>> headers{};
  // Announce more bytes than are sent, then close: the body arrives incomplete.
  bool truncate_body = false;
  // Wait for release() before answering (the request is recorded first).
  bool hold = false;
  // Announce this length instead of the body's (then send the body and close).
  std::optional<std::uint64_t> content_length{};
  // Send no Content-Length: the body ends when the connection closes.
  bool omit_content_length = false;
  // Send the headers and this many bytes of the body, then wait for release() (or the
  // server's end) before sending the rest.
  std::optional<std::size_t> stall_after{};
};

struct RecordedRequest {
  std::string method;
  std::string path;
  std::map<std::string, std::string> headers;  // names in lower case
};

class TestHttpServer {
 public:
  TestHttpServer();
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;
  ~TestHttpServer();

  [[nodiscard]] std::uint16_t port() const { return port_; }
  [[nodiscard]] std::string url(const std::string& path) const;

  void set(const std::string& path, CannedResponse response);
  [[nodiscard]] std::vector<RecordedRequest> requests() const;
  // Blocks until a request for `path` has arrived (at most 10 s); true when one did.
  bool wait_for_request(const std::string& path);
  // Lets held answers go out.
  void release();

 private:
  void serve();
  void handle(int client);

  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::map<std::string, CannedResponse> routes_;
  std::vector<RecordedRequest> requests_;
  std::condition_variable changed_;
  bool released_ = false;
  std::thread thread_;
};

// A loopback port bound for the object's lifetime but never listening: connections to it are
// refused, and no other process can take the port meanwhile.
class RefusingPort {
 public:
  RefusingPort();
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;
  ~RefusingPort();
  [[nodiscard]] std::string url(const std::string& path) const;

 private:
  int socket_ = -1;
  std::uint16_t port_ = 0;
};

}  // namespace korva::hotupdate::testing
