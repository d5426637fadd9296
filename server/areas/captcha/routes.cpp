/*
 * Registers the captcha route, a public GET on /api/captcha/get answered by `get`.
 */
#include "areas/captcha/captcha.hpp"

namespace korva::server::captcha {

void add_routes(RouteTable& routes) {
  routes.add({.method = Method::kGet,
              .path = "/api/captcha/get",
              .access = Access::kPublic,
              .handler = get});
}

}  // namespace korva::server::captcha
