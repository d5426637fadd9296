#pragma once
// Every business area's routes. A new area adds its folder under server/areas/ and one line
// to build_routes().
#include "core/route.hpp"
#include "core/settings.hpp"

namespace korva::server {

RouteTable build_routes(const Settings& settings);

}  // namespace korva::server
