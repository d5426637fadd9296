#pragma once
// Coupon records, claim records and statistics as the screens read them, key by key.
#include <nlohmann/json.hpp>
#include <string>

#include "areas/coupon/held_coupon_repo.hpp"

namespace korva::server::coupon {

nlohmann::json coupon_json(const CouponRow& row, const std::string& timezone);
// The key the screens read a coupon's value from: 7.8 (折) or 20 (yuan).
nlohmann::json value_json(const CouponFields& fields);
nlohmann::json record_json(const HeldRow& row, bool show_mobile, const std::string& timezone);
nlohmann::json stats_json(const CouponStats& stats);

}  // namespace korva::server::coupon
