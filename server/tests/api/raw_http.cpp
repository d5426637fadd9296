/*
 * Blocking HTTP/1.1 client over a loopback TCP socket, for tests that need control over raw bytes
 * and connection state. The constructor connects, send writes every byte, and read_response parses
 * one response from buffer_, which keeps any bytes received past that response for the next call.
 * fill is the single read step that polls and appends, and closed_by_peer waits for the server to
 * end the connection. Moves hand over the descriptor and the buffer and leave the source at -1.
 * port_of and json_post_head build the port and a JSON request head.
 */
#include "raw_http.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <utility>

namespace korva::apitest {
namespace {

// The unsigned char cast keeps std::tolower defined for bytes above 127; header names are stored
// lowercased so lookups ignore case.
std::string lower(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

// If socket or connect fails, fd_ is never assigned, so later calls see no open connection; a
// descriptor that failed to connect is closed first.
RawConnection::RawConnection(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return;
  }
  const int on = 1;  // each send() leaves at once, as its own segment
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  fd_ = fd;
}

RawConnection::RawConnection(RawConnection&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), buffer_(std::move(other.buffer_)) {}

// The self-check keeps x = std::move(x) from closing its own socket.
RawConnection& RawConnection::operator=(RawConnection&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    buffer_ = std::move(other.buffer_);
  }
  return *this;
}

RawConnection::~RawConnection() { close(); }

// Clearing buffer_ drops bytes of any unread response, so a moved-into object starts clean.
void RawConnection::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  buffer_.clear();
}

// Loops because send may write fewer bytes than asked, retrying on EINTR. MSG_NOSIGNAL makes
// writing to a closed peer return an error instead of raising SIGPIPE, which would end the test
// process. Returns false on an error or zero-byte write.
bool RawConnection::send(std::string_view bytes) {
  while (fd_ >= 0 && !bytes.empty()) {
    const auto sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return fd_ >= 0;
}

// The wait is the time left until deadline, clamped at zero, so a passed deadline makes one
// non-blocking check. Returns false on timeout, poll error, recv error or end of stream (recv of
// 0).
bool RawConnection::fill(std::chrono::steady_clock::time_point deadline) {
  if (fd_ < 0) return false;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  pollfd watch{fd_, POLLIN, 0};
  const int ready = ::poll(&watch, 1, static_cast<int>(std::max<std::int64_t>(0, left.count())));
  if (ready <= 0) return false;
  std::array<char, 16384> chunk{};
  const auto got = ::recv(fd_, chunk.data(), chunk.size(), 0);
  if (got <= 0) return false;
  buffer_.append(chunk.data(), static_cast<std::size_t>(got));
  return true;
}

std::optional<RawResponse> RawConnection::read_response(std::chrono::milliseconds timeout) {
  // One deadline covers every read, so timeout bounds the whole response, not each chunk.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::size_t head_end = std::string::npos;
  while ((head_end = buffer_.find("\r\n\r\n")) == std::string::npos) {
    if (!fill(deadline)) return std::nullopt;
  }
  RawResponse response;
  const std::string head = buffer_.substr(0, head_end);
  // "HTTP/1.1 " is nine characters, so a status line of at least 12 has its three-digit code at
  // offsets 9–11, e.g. "HTTP/1.1 204" gives 204.
  if (head.rfind("HTTP/1.", 0) != 0 || head.size() < 12) return std::nullopt;
  response.status = std::stoi(head.substr(9, 3));
  // Header lines start after the first CRLF; the last line runs to the end of head, which excludes
  // the blank line. Leading spaces of a value are stripped, and a repeated header keeps its last
  // value.
  std::size_t line_start = head.find("\r\n");
  while (line_start != std::string::npos && line_start + 2 < head.size()) {
    const auto next = head.find("\r\n", line_start + 2);
    const auto line = head.substr(
        line_start + 2, next == std::string::npos ? std::string::npos : next - line_start - 2);
    if (const auto colon = line.find(':'); colon != std::string::npos) {
      auto value = line.substr(colon + 1);
      while (!value.empty() && value.front() == ' ') value.erase(0, 1);
      response.headers[lower(line.substr(0, colon))] = value;
    }
    line_start = next;
  }
  // Without Content-Length the body is taken as empty and any bytes after the head stay in
  // buffer_.
  std::size_t length = 0;
  if (const auto it = response.headers.find("content-length"); it != response.headers.end())
    length = std::stoul(it->second);
  const std::size_t body_start = head_end + 4;
  while (buffer_.size() < body_start + length) {
    if (!fill(deadline)) return std::nullopt;
  }
  response.body = buffer_.substr(body_start, length);
  // Only this response's bytes are erased, so a following response already received is parsed by
  // the next call.
  buffer_.erase(0, body_start + length);
  return response;
}

// True when no socket is open or recv reports end of stream or an error such as a reset before the
// deadline; data that arrives meanwhile is buffered and waiting goes on. False on timeout.
bool RawConnection::closed_by_peer(std::chrono::milliseconds timeout) {
  if (fd_ < 0) return true;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd watch{fd_, POLLIN, 0};
    if (::poll(&watch, 1, static_cast<int>(std::max<std::int64_t>(0, left.count()))) <= 0)
      return false;
    std::array<char, 4096> chunk{};
    const auto got = ::recv(fd_, chunk.data(), chunk.size(), 0);
    if (got <= 0) return true;
    buffer_.append(chunk.data(), static_cast<std::size_t>(got));
  }
  return false;
}

int port_of(const std::string& base) { return std::stoi(base.substr(base.rfind(':') + 1)); }

// Only the head is built, with Content-Length set to body_size; the caller sends the body
// separately and may send less or more than it claims.
std::string json_post_head(std::string_view path, std::size_t body_size) {
  return "POST " + std::string(path) +
         " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: " +
         std::to_string(body_size) + "\r\n\r\n";
}

}  // namespace korva::apitest
