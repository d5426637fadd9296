#pragma once
// Turns a decoded HTTP request into an envelope: finds the route, checks the session, the
// brand-administrator flag and the permission keys the route declares, decodes the input,
// runs the handler and maps every failure to the wire format. Stateless: called
// concurrently from all request threads.
#include "core/request.hpp"
#include "core/route.hpp"
#include "core/services.hpp"

namespace korva::server {

class Dispatcher {
 public:
  Dispatcher(const RouteTable& routes, Services& services) : routes_(routes), services_(services) {}

  [[nodiscard]] Response handle(const Request& request) const;

 private:
  const RouteTable& routes_;
  Services& services_;
};

}  // namespace korva::server
