/*
 * Converts between Unix seconds and local wall-clock text in a named zone of the date/tz library.
 * zone_of resolves a zone name and falls back to kDefaultTimezone when lookup throws, and both
 * formatters and parse_local go through it, while valid_timezone reports the failure instead.
 * parse_local checks the text's shape and calendar date itself before building local seconds and
 * choosing an instant around clock changes. local_day_span builds on parse_local to turn two bare
 * dates into an inclusive span of seconds.
 */
#include "core/local_time.hpp"

#include <date/tz.h>

#include <chrono>
#include <sstream>

#include "core/fields.hpp"

namespace korva::server {
namespace {

// locate_zone throws on an unknown name, so a bad stored setting shows times in the default zone
// instead of failing the request.
const date::time_zone* zone_of(std::string_view name) {
  try {
    return date::locate_zone(name);
  } catch (const std::exception&) {
    return date::locate_zone(kDefaultTimezone);
  }
}

using seconds_point = date::sys_seconds;

}  // namespace

bool valid_timezone(std::string_view name) {
  // The length cap and the empty check refuse a name before any lookup is tried.
  if (name.empty() || name.size() > 64) return false;
  try {
    date::locate_zone(name);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

std::string format_local(std::int64_t unix_seconds, std::string_view timezone) {
  const auto zoned =
      date::make_zoned(zone_of(timezone), seconds_point{std::chrono::seconds{unix_seconds}});
  return date::format("%Y-%m-%d %H:%M:%S", zoned);
}

std::string format_local_date(std::int64_t unix_seconds, std::string_view timezone) {
  const auto zoned =
      date::make_zoned(zone_of(timezone), seconds_point{std::chrono::seconds{unix_seconds}});
  return date::format("%Y-%m-%d", zoned);
}

std::optional<std::int64_t> parse_local(std::string_view text, std::string_view timezone) {
  if (text.size() != 10 && text.size() != 19) return std::nullopt;
  // valid_date accepts the first ten characters, which lets number() below read them as digits
  // without checking each one.
  if (!valid_date(text.substr(0, 10))) return std::nullopt;
  int hour = 0;
  int minute = 0;
  int second = 0;
  if (text.size() == 19) {
    const auto two = [&](std::size_t at) -> int {
      // A non-digit gives -1, which the range check below refuses.
      if (text[at] < '0' || text[at] > '9' || text[at + 1] < '0' || text[at + 1] > '9') return -1;
      return (text[at] - '0') * 10 + (text[at + 1] - '0');
    };
    if (text[10] != ' ' || text[13] != ':' || text[16] != ':') return std::nullopt;
    hour = two(11);
    minute = two(14);
    second = two(17);
    // A second of 60 is refused, so "23:59:60" yields nullopt.
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
      return std::nullopt;
  }
  const auto number = [&](std::size_t at, std::size_t n) {
    int value = 0;
    for (std::size_t i = 0; i < n; ++i) value = value * 10 + (text[at + i] - '0');
    return value;
  };
  const date::year_month_day day{date::year{number(0, 4)},
                                 date::month{static_cast<unsigned>(number(5, 2))},
                                 date::day{static_cast<unsigned>(number(8, 2))}};
  const date::local_seconds local = date::local_days{day} + std::chrono::hours{hour} +
                                    std::chrono::minutes{minute} + std::chrono::seconds{second};
  // A time skipped by a clock change reads as the later instant; a repeated one as the earlier.
  const auto* zone = zone_of(timezone);
  const auto info = zone->get_info(local);
  date::sys_seconds instant;
  // In a gap, the local time is pushed forward by the gap's width: with offsets +01:00 before and
  // +02:00 after, 02:30 becomes 03:30, which exists.
  if (info.result == date::local_info::nonexistent) {
    instant =
        zone->to_sys(local + (info.second.offset - info.first.offset), date::choose::earliest);
  } else {
    instant = zone->to_sys(local, date::choose::earliest);
  }
  return instant.time_since_epoch().count();
}

std::optional<std::pair<std::int64_t, std::int64_t>> local_day_span(std::string_view from,
                                                                    std::string_view to,
                                                                    std::string_view timezone) {
  // Both ends must be bare dates; a time part on either is refused here.
  if (from.size() != 10 || to.size() != 10) return std::nullopt;
  const auto start = parse_local(from, timezone);
  // The end is the last second of its day, so a span over a single day on which the clock does not
  // change is 86399 seconds long.
  const auto last = parse_local(std::string(to) + " 23:59:59", timezone);
  // Equal dates are allowed; a reversed range is refused.
  if (!start || !last || *start > *last) return std::nullopt;
  return std::make_pair(*start, *last);
}

}  // namespace korva::server
