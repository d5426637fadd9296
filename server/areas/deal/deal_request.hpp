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

// deal/applyCard "3": the counts added to one service.
struct CountTopUp {
  std::int64_t product_id = 0;
  std::int64_t number = 1;
};

struct DealRequest {
  DealKind kind = DealKind::kNormal;
  MemberRef member{};
  std::optional<std::int64_t> payment_id{};
  std::vector<RequestLine> lines{};  // deal/normal, deal/useCard, deal/exchangeIntegral
  // deal/fastConsume: the one typed amount and its name.
  std::string quick_name{};
  std::int64_t quick_price_cents = 0;
  // The staff of the one line of deal/fastConsume and deal/applyCard.
  std::vector<commission::StaffChoice> quick_staffs{};
  // deal/applyCard "1": the card product and the price it sells at (the line's price).
  std::int64_t card_product_id = 0;
  std::optional<std::int64_t> card_price_cents{};
  // deal/applyCard "2": the amount credited to the balance; "2" and "3": what was received.
  std::int64_t credit_cents = 0;
  std::int64_t received_cents = 0;
  std::vector<CountTopUp> top_up_items{};  // deal/applyCard "3"
  std::int64_t member_card_id = 0;         // deal/useCard: the held card used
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
DealRequest read_apply_card(const Fields& in);
DealRequest read_use_card(const Fields& in);
DealRequest read_exchange(const Fields& in);

}  // namespace korva::server::deal
