// The deal requests (deal/normal, deal/fastConsume, deal/applyCard, deal/useCard and
// deal/exchangeIntegral) over whatever a client sends: each
// either decodes within its rules or fails with ApiError. A decoded request is priced with a
// catalogue, member and rules drawn from the same bytes, and the result keeps the pricing's
// invariants: no negative figure, the reductions and payments add up to the order total (so
// pay_amount never exceeds it), the lines carry the order's figures, and the member never
// pays more balance or points than held.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "areas/deal/deal_pricing.hpp"
#include "areas/deal/deal_request.hpp"
#include "core/api_error.hpp"
#include "core/body_decoding.hpp"

namespace {

namespace deal = korva::server::deal;

void check(bool condition) {
  if (!condition) __builtin_trap();
}

// A small deterministic source of numbers from the input's bytes.
struct Bytes {
  std::string_view text;
  std::size_t at = 0;
  // Folds five bytes in base 257, reading round the input from the shared cursor, then reduces
  // modulo bound. A bound of zero or less gives 0, and so does empty input. Each call moves the
  // cursor by five, so reordering calls changes every later draw. Example: for the one-byte input
  // 0x01, all five terms are odd, so the sum is odd and next(2) is 1.
  std::int64_t next(std::int64_t bound) {
    std::uint64_t value = 0;
    for (int i = 0; i < 5; ++i) {
      value =
          value * 257 + (text.empty() ? 0 : static_cast<unsigned char>(text[at++ % text.size()]));
    }
    return bound <= 0 ? 0 : static_cast<std::int64_t>(value % static_cast<std::uint64_t>(bound));
  }
};

// Prices the input a second time and checks the invariants every kind shares; the kind-specific
// checks stay with the caller.
void check_priced(const deal::PricingInput& input) {
  const auto result = deal::price_deal(input);
  // A missing result means price_deal refused the input, which is allowed; only an accepted result
  // must keep the invariants.
  if (!result) return;  // outside the bounds
  const auto& r = *result;
  for (const auto v :
       {r.pay_cents, r.balance_deduct_cents, r.integral_deduct_cents, r.card_deduct_cents,
        r.change_give_cents, r.coupon_discount_cents, r.grade_discount_cents, r.total_deduct_cents,
        r.total_price_cents, r.max_deduct_cents, r.use_integral, r.points_earned}) {
    check(v >= 0);
  }
  // The payment, the deductions, the coupon and grade discounts, the change given and
  // total_deduct_cents must add up exactly to the original total, with no cent lost or created.
  check(r.pay_cents + r.balance_deduct_cents + r.integral_deduct_cents + r.card_deduct_cents +
            r.coupon_discount_cents + r.change_give_cents + r.grade_discount_cents +
            r.total_deduct_cents ==
        r.total_original_cents);
  check(r.pay_cents <= r.total_original_cents);
  if (input.member) {
    check(r.balance_deduct_cents <= input.member->balance_cents);
    check(r.use_integral <= input.member->points);
  } else {
    // Without a member, balance, points used and points earned must all be zero.
    check(r.balance_deduct_cents == 0 && r.use_integral == 0 && r.points_earned == 0);
  }
  // The cents credited for used points must equal points_worth at the drawn cash rate, so points
  // cannot be spent for more or less than their worth.
  check(deal::points_worth(r.use_integral, input.rules.cash_rate) == r.integral_deduct_cents);
  std::int64_t original = 0;
  for (const auto& line : r.lines) {
    check(line.amount_cents >= 0);
    original += line.original_cents;
  }
  // The lines' original amounts, summed, must give total_original_cents, so the lines agree with
  // the order.
  check(original == r.total_original_cents);
}

// Builds a PricingInput from the decoded request and fills the pricing rules, the member and the
// catalogue prices with draws from the same bytes.
void price(const deal::DealRequest& request, Bytes& bytes) {
  deal::PricingInput input;
  input.kind = request.kind;
  input.change_give_cents = request.change_give_cents;
  input.use_integral = request.use_integral;
  input.rules.is_enable = bytes.next(2) == 1;
  input.rules.consume = bytes.next(5);
  input.rules.deduct_card = bytes.next(5);
  input.rules.cash_enable = bytes.next(2) == 1;
  // The cash rate is drawn from 1 to 1000, so it is never zero.
  input.rules.cash_rate = 1 + bytes.next(1000);
  // A member exists whenever the request names one; otherwise a coin flip decides, so anonymous
  // requests are also priced with a member.
  if (request.member.id || bytes.next(2) == 1) {
    deal::MemberState member{.balance_cents = bytes.next(10'000'000),
                             .points = bytes.next(100'000)};
    if (bytes.next(2) == 1) {
      // The grade discount is drawn from 10 to 990, the same range as coupon discounts.
      member.grade = deal::GradeRules{.has_discount = bytes.next(4) != 0,
                                      .discount = 10 + bytes.next(981),
                                      .fast_consume_discount = bytes.next(2) == 1,
                                      .balance_only = bytes.next(2) == 1,
                                      .item_limit = bytes.next(2) == 1,
                                      .product_ids = {bytes.next(5), bytes.next(5)}};
    }
    input.member = member;
  }
  // Fast, open-card and top-up deals each get one synthetic line built from the request's own
  // amount, with fixed product ids 1 and 2.
  if (request.kind == deal::DealKind::kFast) {
    input.lines.push_back({.kind = deal::LineKind::kQuick,
                           .product_id = 1,
                           .list_price_cents = request.quick_price_cents});
  }
  if (request.kind == deal::DealKind::kOpenCard) {
    input.lines.push_back({.kind = deal::LineKind::kCard,
                           .product_id = request.card_product_id,
                           .list_price_cents = bytes.next(1'000'000),
                           .custom_price_cents = request.card_price_cents});
  }
  if (request.kind == deal::DealKind::kTopUp || request.kind == deal::DealKind::kTopUpCounts) {
    input.lines.push_back({.kind = deal::LineKind::kTopUp,
                           .product_id = 2,
                           .list_price_cents = request.received_cents});
  }
  // Card use and exchange fix the line kind; every other kind draws a bit here. That bit only
  // selects the branch, because the product-or-service line below draws its kind again.
  const auto card_kind = [&]() {
    if (request.kind == deal::DealKind::kUseCard) return deal::LineKind::kCardUse;
    if (request.kind == deal::DealKind::kExchange) return deal::LineKind::kExchange;
    return bytes.next(2) == 1 ? deal::LineKind::kService : deal::LineKind::kProduct;
  };
  for (const auto& line : request.lines) {
    const auto kind = card_kind();
    if (kind != deal::LineKind::kProduct && kind != deal::LineKind::kService) {
      input.lines.push_back(
          {.kind = kind,
           .product_id = line.product_id,
           .number = line.number,
           .list_price_cents = kind == deal::LineKind::kCardUse ? bytes.next(1'000'000) : 0,
           .points_each = bytes.next(10'000)});
      continue;
    }
    input.lines.push_back(
        {.kind = bytes.next(2) == 1 ? deal::LineKind::kService : deal::LineKind::kProduct,
         .product_id = line.product_id,
         .number = line.number,
         .list_price_cents = bytes.next(1'000'000),
         .member_price_cents = bytes.next(1'000'000),
         .custom_price_cents = line.custom_price_cents});
  }
  const auto result = deal::price_deal(input);
  // check_priced prices the same input again for the shared checks; the result from just above is
  // used for the kind-specific checks that follow.
  check_priced(input);
  if (!result) return;
  // A card use is paid by the card alone, an exchange by points alone, and neither earns.
  if (request.kind == deal::DealKind::kUseCard) {
    // With a card use, the card covers the whole original total and nothing is paid.
    check(result->pay_cents == 0 && result->card_deduct_cents == result->total_original_cents);
  }
  if (request.kind == deal::DealKind::kExchange) {
    check(result->pay_cents == 0 && result->points_earned == 0 &&
          result->total_original_cents == 0);
  }
}

// Maps 0 to 4 onto the five readers. Any other index falls to read_exchange.
deal::DealRequest read(int which, const korva::server::Fields& in) {
  switch (which) {
    case 0:
      return deal::read_normal(in);
    case 1:
      return deal::read_fast_consume(in);
    case 2:
      return deal::read_apply_card(in);
    case 3:
      return deal::read_use_card(in);
    default:
      return deal::read_exchange(in);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // One Bytes serves all five readers, so each pass draws from where the previous one stopped.
  Bytes bytes{text};
  // The body is decoded anew inside each try, so an ApiError from one reader does not stop the
  // later readers from running.
  for (int which = 0; which < 5; ++which) {
    const bool fast = which == 1;
    try {
      const korva::server::Fields in(korva::server::decode_json_object(text));
      const auto request = read(which, in);
      check(request.lines.size() <= deal::kMaxLines);
      check(request.images.size() <= 9);
      check(!fast || request.quick_price_cents > 0);
      // An apply-card request that does not open a card must carry a positive received amount.
      if (which == 2 && request.kind != deal::DealKind::kOpenCard)
        check(request.received_cents > 0);
      if (request.kind == deal::DealKind::kTopUp) check(request.credit_cents > 0);
      if (request.kind == deal::DealKind::kTopUpCounts) check(!request.top_up_items.empty());
      if (which == 3) check(request.member_card_id > 0 && !request.lines.empty());
      // An exchange has exactly one line and no payment id.
      if (which == 4) check(request.lines.size() == 1 && !request.payment_id);
      for (const auto& line : request.lines) {
        check(line.product_id > 0 && line.number >= 1 && line.number <= deal::kMaxNumber);
        check(!line.custom_price_cents || *line.custom_price_cents >= 0);
      }
      price(request, bytes);
    } catch (const korva::server::ApiError&) {  // NOLINT(bugprone-empty-catch): refused input
    }
  }
  return 0;
}
