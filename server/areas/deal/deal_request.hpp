#pragma once
// The deal requests as the trade screens send them, decoded and checked; nothing here reads
// the database. Only choices are taken from the client (lines, quantities, typed prices,
// staff, the member, the payment method, the order discount, the points switch); prices,
// stock, balances and points are read by the server.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "areas/commission/calc_input.hpp"
#include "areas/deal/deal_pricing.hpp"
#include "core/fields.hpp"

namespace korva::server::deal {

struct MemberRef {
  std::optional<std::int64_t> id{};  // a chosen member
  std::string name{};                // typed for a walk-in
  std::string mobile{};              // a mainland number, or "" for none ("-" is none)
};

struct RequestLine {
  std::int64_t product_id = 0;
  std::int64_t number = 1;
  std::optional<std::int64_t> custom_price_cents{};  // when is_custom_price
  std::vector<commission::StaffChoice> staffs{};
};

struct DealRequest {
  DealKind kind = DealKind::kNormal;
  MemberRef member{};
  std::optional<std::int64_t> payment_id{};
  std::vector<RequestLine> lines{};  // deal/normal
  // deal/fastConsume: the one typed amount and its name.
  std::string quick_name{};
  std::int64_t quick_price_cents = 0;
  std::vector<commission::StaffChoice> quick_staffs{};
  std::int64_t change_give_cents = 0;
  bool use_integral = false;
  std::int64_t coupon_id = 0;
  std::vector<std::string> images{};
  std::string remark{};
  bool submit = false;
};

// Throw ApiError (400) naming the key that breaks its rule.
DealRequest read_normal(const Fields& in);
DealRequest read_fast_consume(const Fields& in);

}  // namespace korva::server::deal
