#pragma once
// Turns a decoded HTTP request into an envelope: finds the route, checks the session, the
// brand-administrator flag and the permission keys the route declares, decodes the input,
// runs the handler and maps every failure to the wire format. A database that is busy or
// deadlocked runs an idempotent route again (at most three times); otherwise, and when it
// stays busy, the answer is 503 "系统繁忙，请重试", never a 500. Stateless: called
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
  // One run of the route's handler; failures leave as exceptions.
  [[nodiscard]] Response run(const Request& request, const Route& route) const;

  const RouteTable& routes_;
  Services& services_;
};

}  // namespace korva::server
