#pragma once
// The RESTinio configuration of the store server: asio timers, no RESTinio logging (the
// adapter logs requests), and connection counting for the listener's connection cap.
#include <restinio/all.hpp>

namespace korva::server {

struct HttpTraits : restinio::traits_t<restinio::asio_timer_manager_t, restinio::null_logger_t> {
  static constexpr bool use_connection_count_limiter = true;
};

using HttpSettings = restinio::server_settings_t<HttpTraits>;

}  // namespace korva::server
