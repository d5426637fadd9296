#pragma once
// Money is kept as exact integer cents; the wire carries decimal yuan.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace korva::server {

// "12", "12.5", "-0.05", "12.50" -> cents. More than two decimals, exponents, blanks
// inside or values beyond ±9e15 cents give nullopt.
std::optional<std::int64_t> parse_yuan(std::string_view text);

// 1250 -> JSON number 12.5 (the shortest decimal that reads back as exactly that amount).
nlohmann::json yuan(std::int64_t cents);

// 1250 -> "12.50".
std::string yuan_text(std::int64_t cents);

}  // namespace korva::server
