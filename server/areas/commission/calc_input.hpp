#pragma once
// The requests of the staff dialog's proposals (commission/calc and commission/openCard).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/fields.hpp"

namespace korva::server::commission {

// A ticked staff member: `id`, `is_appoint` (0/1) and, when `is_manual` is 1, the
// `commission` typed by hand (yuan, 0 when empty).
struct StaffChoice {
  std::int64_t id = 0;
  bool is_appoint = false;
  std::optional<std::int64_t> manual_cents{};
};

// A consumption line: the product or service `id`, its sold unit price `real_price` (the
// list price `price` when absent) and `number` (1–99999). `type` and `is_custom_price` are
// the client's view of what the server reads from the item itself and are not used.
struct ConsumeLine {
  std::int64_t product_id = 0;
  std::optional<std::int64_t> real_price_cents{};
  std::int64_t number = 1;
  std::vector<StaffChoice> staffs{};
};

struct CalcRequest {
  bool stored_value = false;   // `type` "fast-stored"; else "consume"
  std::int64_t member_id = 0;  // 0: a walk-in
  std::vector<ConsumeLine> lines{};
  std::int64_t amount_cents = 0;      // "fast-stored"
  std::vector<StaffChoice> staffs{};  // "fast-stored"
};

struct OpenCardRequest {
  std::int64_t card_id = 0;
  std::int64_t price_cents = 0;
  std::vector<StaffChoice> staffs{};
};

// Throw ApiError (400) naming the key whose value breaks its rule.
std::vector<StaffChoice> read_staff_choices(const Fields& in);
CalcRequest read_calc(const Fields& in);
OpenCardRequest read_open_card(const Fields& in);

}  // namespace korva::server::commission
