/*
 * Turns the coupon form's submitted fields into a CouponFields, checking each key in a fixed order
 * and throwing an invalid error with the form's message at the first failure. read_coupon_form
 * fills and validates the fields, and read_time and parse_minute turn the fixed-period times into
 * seconds in the store's zone. Fields that depend on the coupon type, the scope or the validity
 * kind are read only when that kind is chosen, so the others keep their CouponFields defaults.
 */
#include "areas/coupon/coupon_form_input.hpp"

#include <algorithm>

#include "core/api_error.hpp"
#include "core/local_time.hpp"

namespace korva::server::coupon {
namespace {

// Upper bound in cents for every money field; its negative is also the lower bound used when
// reading the value.
constexpr std::int64_t kMaxAmount = 99'999'999;  // 999 999.99 yuan

// Absent or empty text gives nullopt, so the caller decides whether the time is required. Text
// that is present but fails to parse throws, and the message names the start or the end depending
// on `end`.
std::optional<std::int64_t> read_time(const Fields& in, std::string_view key,
                                      std::string_view timezone, bool end) {
  const auto text = in.text(key, TextRule{.max_chars = 19});
  if (!text || text->empty()) return std::nullopt;
  const auto at = parse_minute(*text, timezone, end);
  if (!at) throw invalid(std::string(end ? "失效时间" : "生效时间") + "格式应为 YYYY-MM-DD HH:mm");
  return at;
}

}  // namespace

// Accepts 16 or 19 characters with a space at index 10, and pads a 16-character minute with ":00"
// before parse_local. With `end` set, only that padded form gets 59 seconds added, so "… 23:59"
// reads as 23:59:59, while a value given with seconds is kept as it is.
std::optional<std::int64_t> parse_minute(std::string_view text, std::string_view timezone,
                                         bool end) {
  std::string full(text);
  if (full.size() == 16) full += ":00";
  if (full.size() != 19 || full[10] != ' ') return std::nullopt;
  auto at = parse_local(full, timezone);
  if (at && end && text.size() == 16) *at += 59;
  return at;
}

CouponFields read_coupon_form(const Fields& in, std::string_view timezone) {
  CouponFields f;
  f.name = in.text("name", TextRule{.max_chars = 30, .label = "优惠券名称"}).value_or("");
  if (f.name.empty()) throw invalid("请填写优惠券名称");
  f.type = static_cast<int>(
      in.integer("type", IntRule{.min = kDiscount, .max = kAmount, .label = "券类型"})
          .value_or(kAmount));

  // 7.8 折 and 7.80 元 read as the same integer: per mille of the price, cents.
  const auto value =
      in.money("value",
               MoneyRule{.min_cents = -kMaxAmount, .max_cents = kMaxAmount, .label = "面值"})
          .value_or(0);
  // A missing value, zero and a negative value all get the same fill-in message.
  if (value <= 0) throw invalid(f.type == kDiscount ? "请填写折扣" : "请填写抵扣金额");
  if (f.type == kDiscount) {
    // In per mille, 1000 is 10 折, the full price. An input of 7.85 reads as 785 and fails the next
    // check.
    if (value >= 1000) throw invalid("折扣需小于 10 折");
    if (value % 10 != 0) throw invalid("折扣最多一位小数，如 7.8");
  }
  f.value = value;
  f.min_amount_cents =
      in.money("min_amount", MoneyRule{.max_cents = kMaxAmount, .label = "使用门槛"}).value_or(0);
  // For amount coupons max_discount_cents stays 0.
  if (f.type == kDiscount) {
    f.max_discount_cents =
        in.money("max_discount", MoneyRule{.max_cents = kMaxAmount, .label = "优惠封顶"})
            .value_or(0);
  }

  f.scope_type = static_cast<int>(
      in.integer("scope_type", IntRule{.min = kAllItems, .max = kChosenItems, .label = "适用范围"})
          .value_or(kAllItems));
  if (f.scope_type == kChosenItems) {
    auto ids =
        in.integer_list("product_ids", ListRule{.max_items = kMaxChosenItems, .label = "适用项目"},
                        IntRule{.min = 1, .label = "适用项目"})
            .value_or(std::vector<std::int64_t>{});
    // Sorting and then dropping duplicates keeps product_ids ascending with each id once, so
    // [3,1,3] becomes [1,3]. The empty check runs after this step.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    if (ids.empty()) throw invalid("请选择适用的项目");
    f.product_ids = std::move(ids);
  }

  f.valid_type = static_cast<int>(
      in.integer("valid_type",
                 IntRule{.min = kDaysFromClaim, .max = kFixedPeriod, .label = "有效期"})
          .value_or(kDaysFromClaim));
  if (f.valid_type == kFixedPeriod) {
    f.start_at = read_time(in, "start_at", timezone, false);
    f.end_at = read_time(in, "end_at", timezone, true);
    // A fixed period needs an end time, but a missing start is allowed.
    if (!f.end_at) throw invalid("请选择失效时间");
    // Compared by the minute the screen shows (the end's minute counts to its last second).
    if (f.start_at && *f.end_at / 60 <= *f.start_at / 60) throw invalid("失效时间需晚于生效时间");
  } else {
    // On this path start_at and end_at stay empty, and valid_days is limited to 1–365 with a
    // default of 7.
    f.valid_days =
        in.integer("valid_days", IntRule{.min = 1, .max = 365, .label = "有效天数"}).value_or(7);
  }

  f.per_limit =
      in.integer("per_limit", IntRule{.min = 1, .max = 99, .label = "每人限领"}).value_or(1);
  // Per CouponFields, 0 means an unlimited issue count.
  f.total_count =
      in.integer("total_count", IntRule{.min = 0, .max = 100'000'000, .label = "发行量"})
          .value_or(0);
  // A missing flag lists the coupon as online (1).
  f.status = in.flag("status").value_or(true) ? 1 : 0;
  f.remark = in.text("remark", TextRule{.max_chars = 120, .multiline = true, .label = "使用说明"})
                 .value_or("");
  return f;
}

}  // namespace korva::server::coupon
