#pragma once
// Image uploads: POST /api/store/upload (multipart, field `file`) stores a picture of the
// caller's store and answers its address, served back under /uploads/: the path
// "/uploads/…", or an absolute URL when --public-url is set. Never built from the request.
#include <nlohmann/json.hpp>
#include <string>

#include "core/context.hpp"
#include "core/route.hpp"

namespace korva::server::upload {

nlohmann::json upload(Ctx& ctx);

// What goes before "/uploads/…" in an answered address: --public-url without a trailing
// slash, else nothing (a path on this server; the interface puts its storage base in front).
std::string public_base(const Settings& settings);

void add_routes(RouteTable& routes);

}  // namespace korva::server::upload
