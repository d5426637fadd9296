#pragma once
// The card product record as the interface reads it.
#include <nlohmann/json.hpp>
#include <string_view>

#include "areas/card/card_repo.hpp"

namespace korva::server::card {

// `timezone` is the current store's, for `created_at`.
nlohmann::json card_json(const CardRow& row, std::string_view timezone);

}  // namespace korva::server::card
