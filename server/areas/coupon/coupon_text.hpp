#pragma once
// The ready-made descriptions of a coupon (every screen and the counter show these, so they
// are written in one place) and the validity a coupon gets when it is issued.
#include <cstdint>
#include <string>
#include <string_view>

#include "areas/coupon/coupon_repo.hpp"

namespace korva::server::coupon {

std::string type_text(int type);                         // "折扣券" / "抵扣券"
std::string value_text(const CouponFields& fields);      // "7.8折" / "20元"
std::string threshold_text(const CouponFields& fields);  // "无门槛" / "满100元可用"
std::string scope_text(const CouponFields& fields);  // "全部项目可用" / "指定3个项目可用"
// "领取后7天有效" / "2026-01-01 00:00 至 2026-01-31 23:59" in the store's zone.
std::string validity_text(const CouponFields& fields, std::string_view timezone);
// Held coupons: 0 "未使用", 1 "已使用", 2 "已过期".
std::string status_text(int status);
// "20", "19.9", "0.01": yuan without trailing zeros.
std::string short_yuan(std::int64_t cents);

// When a coupon issued at `now` may be used: from the start of a fixed period (else now) to
// its end, or to the last second of the valid_days-th day counted from the day of claiming
// in the store's zone.
struct Validity {
  std::int64_t from = 0;
  std::int64_t until = 0;
};
Validity validity_at(const CouponFields& fields, std::int64_t now, std::string_view timezone);

}  // namespace korva::server::coupon
