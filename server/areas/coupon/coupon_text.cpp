/*
 * Produces the fixed descriptions shown for a coupon's type, value, threshold, scope, validity and
 * held status. It also computes the usable window a coupon gets when it is issued. Money texts go
 * through short_yuan, and times are read in the store's zone through format_local and parse_local.
 */
#include "areas/coupon/coupon_text.hpp"

#include <chrono>

#include "core/local_time.hpp"
#include "core/money.hpp"

namespace korva::server::coupon {
namespace {

// "YYYY-MM-DD" plus `days` days.
std::string add_days(const std::string& date, std::int64_t days) {
  using namespace std::chrono;
  // Year, month and day are read from fixed positions, so the input must be exactly "YYYY-MM-DD".
  const year_month_day day{year{std::stoi(date.substr(0, 4))},
                           month{static_cast<unsigned>(std::stoi(date.substr(5, 2)))},
                           std::chrono::day{static_cast<unsigned>(std::stoi(date.substr(8, 2)))}};
  // Adding the days through sys_days rolls over month and year ends.
  const year_month_day later{sys_days{day} + std::chrono::days{days}};
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(later.year()),
                static_cast<unsigned>(later.month()), static_cast<unsigned>(later.day()));
  return text;
}

std::string minutes(std::int64_t at, std::string_view timezone) {
  // Keeps the date and the minute and drops the seconds.
  return format_local(at, timezone).substr(0, 16);
}

}  // namespace

std::string short_yuan(std::int64_t cents) {
  auto text = yuan_text(cents);
  while (text.ends_with('0')) text.pop_back();
  if (text.ends_with('.')) text.pop_back();
  return text;
}

std::string type_text(int type) { return type == kDiscount ? "折扣券" : "抵扣券"; }

std::string value_text(const CouponFields& f) {
  if (f.type == kDiscount) {
    // A value of 780 gives 7 with tenth 8, "7.8折"; 800 has tenth 0 and gives "8折".
    auto text = std::to_string(f.value / 100);
    if (const auto tenth = f.value / 10 % 10; tenth != 0) text += "." + std::to_string(tenth);
    return text + "折";
  }
  return short_yuan(f.value) + "元";
}

std::string threshold_text(const CouponFields& f) {
  if (f.min_amount_cents <= 0) return "无门槛";
  return "满" + short_yuan(f.min_amount_cents) + "元可用";
}

std::string scope_text(const CouponFields& f) {
  if (f.scope_type != kChosenItems) return "全部项目可用";
  return "指定" + std::to_string(f.product_ids.size()) + "个项目可用";
}

std::string validity_text(const CouponFields& f, std::string_view timezone) {
  // A fixed period without an end time falls back to the days text.
  if (f.valid_type == kFixedPeriod && f.end_at) {
    const auto start = f.start_at ? minutes(*f.start_at, timezone) : std::string("即日");
    return start + " 至 " + minutes(*f.end_at, timezone);
  }
  return "领取后" + std::to_string(f.valid_days) + "天有效";
}

std::string status_text(int status) {
  switch (status) {
    // These codes match held_from: 1 is used, 2 is the derived expired state, and any other value
    // reads as unused.
    case 1:
      return "已使用";
    case 2:
      return "已过期";
    default:
      return "未使用";
  }
}

Validity validity_at(const CouponFields& f, std::int64_t now, std::string_view timezone) {
  if (f.valid_type == kFixedPeriod && f.end_at) {
    // A missing start means the coupon is usable from the moment it is issued.
    return {.from = f.start_at.value_or(now), .until = *f.end_at};
  }
  const auto today = format_local_date(now, timezone);
  // Midnight of today plus valid_days days, minus one second, is the last second of the day
  // before. With valid_days 7, the claim day counts as day one and the coupon runs to the end of
  // the seventh day. If parse_local fails, the fallback is valid_days full days counted from now.
  const auto after = parse_local(add_days(today, f.valid_days), timezone);
  return {.from = now, .until = after ? *after - 1 : now + f.valid_days * 86'400};
}

}  // namespace korva::server::coupon
