#pragma once
// Reads the coupon form: every key it owns, checked in the order the screen checks them.
// Throws ApiError (400) with the screen's own messages.
#include "areas/coupon/coupon_repo.hpp"
#include "core/fields.hpp"

namespace korva::server::coupon {

inline constexpr std::size_t kMaxChosenItems = 500;

CouponFields read_coupon_form(const Fields& in, std::string_view timezone);

// "YYYY-MM-DD HH:mm" or "YYYY-MM-DD HH:mm:ss" in the zone; `end` reads a minute to its last
// second. nullopt for anything else.
std::optional<std::int64_t> parse_minute(std::string_view text, std::string_view timezone,
                                         bool end);

}  // namespace korva::server::coupon
