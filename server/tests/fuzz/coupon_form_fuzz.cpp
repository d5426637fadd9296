// The coupon form over whatever a client sends: a body either becomes a coupon within its
// rules or fails with ApiError.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "areas/coupon/coupon_form_input.hpp"
#include "core/api_error.hpp"
#include "core/body_decoding.hpp"

namespace {

namespace coupon = korva::server::coupon;

// __builtin_trap stops the process at once, and the fuzzing engine records that as a crash
// together with the input; unlike assert, it stays active in builds that define NDEBUG.
void check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const korva::server::Fields in(korva::server::decode_json_object(text));
    const auto f = coupon::read_coupon_form(in, "Asia/Shanghai");
    check(!f.name.empty());
    check(f.type == coupon::kDiscount || f.type == coupon::kAmount);
    if (f.type == coupon::kDiscount) {
      // Discount values run from 10 to 990 in steps of 10: 80 passes, while 85, 5 and 1000 each
      // trap.
      check(f.value >= 10 && f.value < 1000 && f.value % 10 == 0);
    } else {
      check(f.value >= 1 && f.max_discount_cents == 0);
    }
    check(f.min_amount_cents >= 0 && f.max_discount_cents >= 0);
    if (f.scope_type == coupon::kChosenItems) {
      check(!f.product_ids.empty() && f.product_ids.size() <= coupon::kMaxChosenItems);
      for (std::size_t i = 1; i < f.product_ids.size(); ++i) {
        // Strictly increasing ids mean sorted with no repeats, so [3, 7] passes and [3, 3] or [7,
        // 3] traps.
        check(f.product_ids[i - 1] < f.product_ids[i]);
      }
    } else {
      check(f.scope_type == coupon::kAllItems && f.product_ids.empty());
    }
    if (f.valid_type == coupon::kFixedPeriod) {
      check(f.end_at.has_value());
      // Whole minutes are compared, so a start of 120 and an end of 179 share minute 2 and trap;
      // this check runs only when a start is given.
      if (f.start_at) check(*f.end_at / 60 > *f.start_at / 60);
    } else {
      check(f.valid_type == coupon::kDaysFromClaim && !f.end_at);
      check(f.valid_days >= 1 && f.valid_days <= 365);
    }
    check(f.per_limit >= 1 && f.per_limit <= 99 && f.total_count >= 0);
    check(f.status == 0 || f.status == 1);
  } catch (
      const korva::server::ApiError&) {  // NOLINT(bugprone-empty-catch): refusing input is expected
  }
  return 0;
}
