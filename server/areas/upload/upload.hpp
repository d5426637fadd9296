#pragma once
// Image uploads: POST /api/store/upload (multipart, field `file`) stores a picture of the
// caller's store and answers its absolute URL, served back under /uploads/.
#include <nlohmann/json.hpp>
#include <string>

#include "core/context.hpp"
#include "core/route.hpp"

namespace korva::server::upload {

nlohmann::json upload(Ctx& ctx);

// "http://host:port" for links to this server: --public-url, else the request's Host.
std::string public_base(const Settings& settings, const Request& request);

void add_routes(RouteTable& routes);

}  // namespace korva::server::upload
