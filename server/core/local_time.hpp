#pragma once
// Times are stored as Unix seconds and shown as "YYYY-MM-DD HH:mm:ss" in the store's own
// time zone (a store setting, default Asia/Shanghai).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace korva::server {

inline constexpr std::string_view kDefaultTimezone = "Asia/Shanghai";

bool valid_timezone(std::string_view name);

// An unknown zone name falls back to kDefaultTimezone.
std::string format_local(std::int64_t unix_seconds, std::string_view timezone);
std::string format_local_date(std::int64_t unix_seconds, std::string_view timezone);

// "YYYY-MM-DD HH:mm:ss" or "YYYY-MM-DD" (midnight) in the zone -> Unix seconds.
std::optional<std::int64_t> parse_local(std::string_view text, std::string_view timezone);

// A date-range filter ["YYYY-MM-DD", "YYYY-MM-DD"] as [first second, last second] inclusive.
std::optional<std::pair<std::int64_t, std::int64_t>> local_day_span(std::string_view from,
                                                                    std::string_view to,
                                                                    std::string_view timezone);

}  // namespace korva::server
