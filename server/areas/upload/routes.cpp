/*
 * Registers the upload endpoint for store callers as multipart, so upload can read ctx.files().
 */
#include "areas/upload/upload.hpp"

namespace korva::server::upload {

void add_routes(RouteTable& routes) {
  routes.add({.path = "/api/store/upload",
              .access = Access::kStore,
              .multipart = true,
              .handler = upload});
}

}  // namespace korva::server::upload
