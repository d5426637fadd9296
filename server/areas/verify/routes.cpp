/*
 * Registers GET /api/verify/code as public, so callers without a sign-in can ask for a code.
 */
#include "areas/verify/verify.hpp"

namespace korva::server::verify {

void add_routes(RouteTable& routes) {
  routes.add({.method = Method::kGet,
              .path = "/api/verify/code",
              .access = Access::kPublic,
              .handler = send_code});
}

}  // namespace korva::server::verify
