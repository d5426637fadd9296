#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 for tests: canned answers per path, one request per
// connection, and a record of what was asked. Runs on its own thread until destroyed.
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace korva::hotupdate::testing {

struct CannedResponse {
  int status = 200;
  std::string reason = "OK";
  std::string body{};
  std::vector<std::pair<std::string, std::string>> headers{};
  // Announce more bytes than are sent, then close: the body arrives incomplete.
  bool truncate_body = false;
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

 private:
  void serve();
  void handle(int client);

  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::map<std::string, CannedResponse> routes_;
  std::vector<RecordedRequest> requests_;
  std::thread thread_;
};

}  // namespace korva::hotupdate::testing
