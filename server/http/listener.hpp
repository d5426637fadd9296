#pragma once
// The accepting side of the HTTP server, in place of RESTinio's own acceptor, which stops
// accepting for good after the first failed accept (out of file descriptors, for one) and
// counts no connections. Here:
// - a failed accept is retried: at once when the client already dropped the connection, after
//   a pause (50 ms doubling to 1 s) when the process or the system is out of descriptors or
//   memory;
// - at most `max_connections` connections are open at a time; further clients wait in the
//   listen queue until one closes, so the server keeps descriptors for its database, files
//   and answers.
// Each accepted socket becomes a RESTinio connection built from the connection settings.
#include <cstddef>
#include <memory>
#include <restinio/all.hpp>

#include "http/http_server.hpp"
#include "http/restinio_traits.hpp"
#include "korva/result.hpp"

namespace korva::server {

class Listener;

// The count of open connections. Every connection holds one slot until it ends, and
// connections can end while the io_context is destroyed, after the listener: keep this
// object alive longer than the io_context.
class ConnectionSlots final
    : private restinio::connection_count_limits::impl::acceptor_callback_iface_t {
 public:
  explicit ConnectionSlots(std::size_t max_connections);
  ConnectionSlots(const ConnectionSlots&) = delete;
  ConnectionSlots& operator=(const ConnectionSlots&) = delete;
  ~ConnectionSlots() = default;

 private:
  friend class Listener;
  using Limiter = restinio::connection_count_limit_types<HttpTraits>::limiter_t;

  void call_accept_now(std::size_t index) noexcept override;
  void schedule_next_accept_attempt(std::size_t index) noexcept override;

  Limiter limiter_;
  std::weak_ptr<Listener> listener_;  // set once, before the first accept
};

class Listener final : public std::enable_shared_from_this<Listener> {
 public:
  using ConnectionSettings = restinio::impl::connection_settings_t<HttpTraits>;

  Listener(restinio::asio_ns::io_context& io, HttpSettings& settings,
           std::shared_ptr<ConnectionSettings> connection_settings,
           std::shared_ptr<ConnectionSlots> slots);
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;
  ~Listener() = default;

  // Binds and listens (address reuse on), then starts accepting. Fails when the address
  // cannot be bound.
  korva::Status open(const ListenAddress& address);
  // Stops accepting; open connections run on.
  void close();

 private:
  friend class ConnectionSlots;
  using Factory = restinio::impl::connection_factory_t<HttpTraits>;
  using LifetimeMonitor = restinio::connection_count_limit_types<HttpTraits>::lifetime_monitor_t;
  using Socket = restinio::asio_ns::ip::tcp::socket;

  void accept();  // on the strand, with a slot reserved
  void accepted(const restinio::asio_ns::error_code& error, Socket socket);
  void retry_after(const restinio::asio_ns::error_code& error);

  restinio::asio_ns::strand<restinio::asio_ns::io_context::executor_type> strand_;
  restinio::asio_ns::ip::tcp::acceptor acceptor_;
  restinio::asio_ns::steady_timer pause_;
  std::chrono::milliseconds next_pause_{0};
  std::chrono::steady_clock::time_point last_warning_{};
  std::shared_ptr<Factory> factory_;
  std::shared_ptr<ConnectionSlots> slots_;
  bool closed_ = false;  // on the strand
};

}  // namespace korva::server
