#include "http/listener.hpp"

#include <spdlog/spdlog.h>

#include <cerrno>

namespace korva::server {
namespace {

namespace asio = restinio::asio_ns;

constexpr std::chrono::milliseconds kFirstPause{50};
constexpr std::chrono::milliseconds kLongestPause{1000};
constexpr std::chrono::seconds kWarningEvery{10};

// Out of descriptors or memory: accepting again at once would fail the same way.
bool out_of_resources(const asio::error_code& error) {
  const int code = error.value();
  return error.category() == asio::error::get_system_category() &&
         (code == EMFILE || code == ENFILE || code == ENOBUFS || code == ENOMEM);
}

}  // namespace

ConnectionSlots::ConnectionSlots(std::size_t max_connections)
    : limiter_(static_cast<acceptor_callback_iface_t*>(this),
               restinio::connection_count_limits::max_parallel_connections_t{max_connections},
               restinio::connection_count_limits::max_active_accepts_t{1}) {}

// The limiter reserved a slot for the next accept (called on the listener's strand).
void ConnectionSlots::call_accept_now(std::size_t /*index*/) noexcept {
  if (const auto listener = listener_.lock()) listener->accept();
}

// A connection ended while accepting waited for a free slot (called on any thread).
void ConnectionSlots::schedule_next_accept_attempt(std::size_t index) noexcept {
  if (const auto listener = listener_.lock()) {
    asio::post(listener->strand_,
               [listener, index] { listener->slots_->limiter_.accept_next(index); });
  }
}

Listener::Listener(asio::io_context& io, HttpSettings& settings,
                   std::shared_ptr<ConnectionSettings> connection_settings,
                   std::shared_ptr<ConnectionSlots> slots)
    : strand_(asio::make_strand(io)),
      acceptor_(io),
      pause_(io),
      factory_(std::make_shared<Factory>(std::move(connection_settings),
                                         settings.socket_options_setter())),
      slots_(std::move(slots)) {}

korva::Status Listener::open(const ListenAddress& address) {
  try {
    const asio::ip::tcp::endpoint endpoint(asio::ip::make_address(address.host), address.port);
    acceptor_.open(endpoint.protocol());
    acceptor_.set_option(asio::ip::tcp::acceptor::reuse_address(true));
    acceptor_.bind(endpoint);
    acceptor_.listen(asio::socket_base::max_listen_connections);
  } catch (const std::exception& e) {
    asio::error_code ignored;
    acceptor_.close(ignored);
    return korva::fail(e.what());
  }
  slots_->listener_ = weak_from_this();
  asio::post(strand_, [self = shared_from_this()] { self->slots_->limiter_.accept_next(0); });
  return korva::ok_status();
}

void Listener::close() {
  asio::post(strand_, [self = shared_from_this()] {
    self->closed_ = true;
    asio::error_code ignored;
    self->acceptor_.close(ignored);
    self->pause_.cancel();
  });
}

void Listener::accept() {
  if (closed_) return;
  acceptor_.async_accept(asio::bind_executor(
      strand_, [self = shared_from_this()](const asio::error_code& error, Socket socket) {
        self->accepted(error, std::move(socket));
      }));
}

void Listener::accepted(const asio::error_code& error, Socket socket) {
  if (closed_ || error == asio::error::operation_aborted) return;
  if (error) {
    retry_after(error);
    return;
  }
  next_pause_ = std::chrono::milliseconds(0);
  try {
    LifetimeMonitor slot{&slots_->limiter_};  // from here the accept counts as a connection
    auto remote = socket.remote_endpoint();
    auto connection =
        factory_->create_new_connection(std::move(socket), std::move(remote), std::move(slot));
    connection->init();
  } catch (const std::exception& e) {
    // The client left before its connection started; the socket closed with it.
    spdlog::debug("connection not started: {}", e.what());
  }
  slots_->limiter_.accept_next(0);
}

// The slot stays reserved for this accept: accept again on it, at once or after a pause.
void Listener::retry_after(const asio::error_code& error) {
  const auto now = std::chrono::steady_clock::now();
  if (now - last_warning_ >= kWarningEvery) {
    last_warning_ = now;
    spdlog::warn("accepting a connection failed ({}); trying again", error.message());
  }
  if (!out_of_resources(error)) {
    asio::post(strand_, [self = shared_from_this()] { self->accept(); });
    return;
  }
  next_pause_ = next_pause_.count() == 0 ? kFirstPause : std::min(next_pause_ * 2, kLongestPause);
  pause_.expires_after(next_pause_);
  pause_.async_wait(
      asio::bind_executor(strand_, [self = shared_from_this()](const asio::error_code& cancelled) {
        if (!cancelled) self->accept();
      }));
}

}  // namespace korva::server
