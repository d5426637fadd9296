/*
 * Runs a loopback HTTP/1.1 server on its own thread. It answers one connection at a time with the
 * CannedResponse registered for the exact request path, or 404. It records each request's method,
 * path and lower-cased headers, and can hold a response, or stall it partway through the body,
 * until release(). mutex_ guards routes_, requests_ and released_ between the test thread and the
 * server thread. changed_ wakes both wait_for_request and held responses. RefusingPort binds a
 * loopback port without listening, giving a URL whose connections are refused.
 */
#include "test_http_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <stdexcept>
#include <string_view>

namespace korva::hotupdate::testing {
namespace {

// Loops because send may write only part of the data. MSG_NOSIGNAL avoids SIGPIPE when the client
// has gone; any error just ends the send.
void send_all(int fd, std::string_view data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

std::string lower(std::string text) {
  // Casting to unsigned char keeps tolower defined for bytes above 127.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

TestHttpServer::TestHttpServer() {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) throw std::runtime_error("socket");
  const int yes = 1;
  ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port, read back with getsockname.
  address.sin_port = 0;
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 16) != 0) {
    throw std::runtime_error("bind/listen");
  }
  socklen_t length = sizeof address;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  // Started last, once port_ is set, since serve() uses listener_ straight away.
  thread_ = std::thread([this] { serve(); });
}

TestHttpServer::~TestHttpServer() {
  {
    const std::lock_guard lock(mutex_);
    // Set under the lock so a handler waiting on changed_ cannot miss the change. serve() notices
    // it within one 50 ms poll.
    stopping_ = true;
  }
  changed_.notify_all();
  // Joined before the listener is closed, so serve() never polls a closed descriptor.
  thread_.join();
  ::close(listener_);
}

std::string TestHttpServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void TestHttpServer::set(const std::string& path, CannedResponse response) {
  const std::lock_guard lock(mutex_);
  routes_[path] = std::move(response);
}

std::vector<RecordedRequest> TestHttpServer::requests() const {
  const std::lock_guard lock(mutex_);
  return requests_;
}

bool TestHttpServer::wait_for_request(const std::string& path) {
  std::unique_lock lock(mutex_);
  // Gives up after 10 seconds; handle() records the request and notifies before any hold, so this
  // returns while a held response is pending.
  return changed_.wait_for(lock, std::chrono::seconds(10), [&] {
    for (const auto& request : requests_) {
      if (request.path == path) return true;
    }
    return false;
  });
}

void TestHttpServer::release() {
  const std::lock_guard lock(mutex_);
  // One-way: once set, every later held or stalled response also goes through at once.
  released_ = true;
  changed_.notify_all();
}

void TestHttpServer::serve() {
  while (!stopping_) {
    pollfd waiting{listener_, POLLIN, 0};
    // The 50 ms timeout makes the loop recheck stopping_ even when no client connects.
    if (::poll(&waiting, 1, 50) <= 0) continue;
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    // Connections are served one at a time, so a held response delays every later request.
    handle(client);
    ::close(client);
  }
}

void TestHttpServer::handle(int client) {
  std::string request;
  char buffer[4096];
  // Reads only up to the blank line ending the headers; any request body is ignored. It gives up
  // after 5 seconds of silence or a closed connection.
  while (request.find("\r\n\r\n") == std::string::npos) {
    pollfd readable{client, POLLIN, 0};
    if (::poll(&readable, 1, 5000) <= 0) return;
    const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
    if (n <= 0) return;
    request.append(buffer, static_cast<std::size_t>(n));
  }
  RecordedRequest recorded;
  const std::size_t line_end = request.find("\r\n");
  const std::string line = request.substr(0, line_end);
  const std::size_t first_space = line.find(' ');
  const std::size_t second_space = line.find(' ', first_space + 1);
  recorded.method = line.substr(0, first_space);
  // For "GET /p?x=1 HTTP/1.1" this gives method "GET" and path "/p?x=1". The query stays in the
  // path, so routes must match it exactly.
  recorded.path = line.substr(first_space + 1, second_space - first_space - 1);
  std::size_t at = line_end + 2;
  while (true) {
    const std::size_t end = request.find("\r\n", at);
    // The headers end at the empty line, where the next CRLF sits right at `at`.
    if (end == std::string::npos || end == at) break;
    const std::string header = request.substr(at, end - at);
    const std::size_t colon = header.find(':');
    if (colon != std::string::npos) {
      std::string value = header.substr(colon + 1);
      value.erase(0, value.find_first_not_of(' '));
      // Names are lower-cased and values lose only leading spaces. A repeated header keeps its
      // last value.
      recorded.headers[lower(header.substr(0, colon))] = value;
    }
    at = end + 2;
  }

  CannedResponse response{.status = 404, .reason = "Not Found", .body = "not found"};
  {
    std::unique_lock lock(mutex_);
    // Recorded before any hold, so tests can see the request while its response waits.
    requests_.push_back(recorded);
    changed_.notify_all();
    const auto it = routes_.find(recorded.path);
    if (it != routes_.end()) response = it->second;
    if (response.hold) {
      changed_.wait(lock, [&] { return released_ || stopping_.load(); });
    }
  }
  // Without an explicit length, truncate_body announces 1000 bytes more than are sent: a 5-byte
  // body is announced as 1005, so the client sees the connection close early.
  const std::uint64_t announced =
      response.content_length.value_or(response.body.size() + (response.truncate_body ? 1000 : 0));
  std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " + response.reason + "\r\n";
  // With no Content-Length, the client must read until the close announced below.
  if (!response.omit_content_length)
    head += "Content-Length: " + std::to_string(announced) + "\r\n";
  head += "Connection: close\r\n";
  for (const auto& [name, value] : response.headers) {
    head.append(name).append(": ").append(value).append("\r\n");
  }
  head += "\r\n";
  send_all(client, head);
  std::string_view body = response.body;
  if (response.stall_after) {
    // Sends at most stall_after bytes (capped at the body size), then waits for release() or
    // shutdown before sending the rest.
    const std::size_t first = std::min(*response.stall_after, body.size());
    send_all(client, body.substr(0, first));
    body.remove_prefix(first);
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return released_ || stopping_.load(); });
  }
  send_all(client, body);
}

RefusingPort::RefusingPort() {
  // The socket is bound but never listens, so connections to its port are refused.
  socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    throw std::runtime_error("bind");
  }
  socklen_t length = sizeof address;
  ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
}

// Closing frees the port.
RefusingPort::~RefusingPort() { ::close(socket_); }

std::string RefusingPort::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

}  // namespace korva::hotupdate::testing
