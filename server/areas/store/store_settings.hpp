#pragma once
// Per-store settings as named JSON values (payment methods, printer options, …). Each area
// names its own settings and keeps their defaults next to the code that reads them.
#include <soci/soci.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/scope.hpp"

namespace korva::server::store {

std::optional<nlohmann::json> get_setting(soci::session& sql, const StoreScope& scope,
                                          const std::string& name);
void put_setting(soci::session& sql, const StoreScope& scope, const std::string& name,
                 const nlohmann::json& value, std::int64_t now);

}  // namespace korva::server::store
