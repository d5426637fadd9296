// The staff form, the commission rule form and the commission proposal requests over
// whatever a client sends: each either becomes a record within its rules or fails with
// ApiError. Accepted proposal lines, priced with rules built from the same bytes, keep the
// computation's invariants: the performances add up to the line, nothing is negative, the
// reward is inside the commission, and a typed commission is kept plus the reward.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "areas/commission/calc_input.hpp"
#include "areas/commission/commission_calc.hpp"
#include "areas/commission/rule_form_input.hpp"
#include "areas/staff/staff_form_input.hpp"
#include "core/api_error.hpp"
#include "core/body_decoding.hpp"

namespace {

namespace commission = korva::server::commission;
namespace staff = korva::server::staff;

void check(bool condition) {
  if (!condition) __builtin_trap();
}

void check_line(const commission::Line& line, bool appoint) {
  const auto results = commission::line_commissions(line, appoint);
  check(results.size() == line.staff.size());
  std::int64_t performance = 0;
  for (std::size_t i = 0; i < results.size(); ++i) {
    const auto& r = results[i];
    performance += r.performance_cents;
    check(r.commission_cents >= 0 && r.appoint_commission_cents >= 0);
    if (const auto& typed = line.staff[i].manual_cents) {
      check(r.commission_cents == *typed + r.appoint_commission_cents);
    } else {
      check(r.appoint_commission_cents <= r.commission_cents);
    }
    if (!appoint || !line.staff[i].is_appoint) check(r.appoint_commission_cents == 0);
  }
  check(line.staff.empty() || performance == line.amount_cents);
}

void staff_form(const korva::server::Fields& in) {
  try {
    const auto form = staff::read_staff_form(in);
    check(!form.fields.name.empty());
    check(form.fields.status == staff::kActive || form.fields.status == staff::kDisabled);
    check(!form.fields.job_id || *form.fields.job_id > 0);
  } catch (const korva::server::ApiError&) {  // NOLINT(bugprone-empty-catch): refusing is expected
  }
}

std::vector<commission::RuleRow> rules(const korva::server::Fields& in) {
  try {
    const int kind = commission::read_kind(in, "configurable_type");
    auto rows = commission::read_rules(in, kind);
    for (const auto& row : rows) {
      const auto& rule = row.rule;
      check(row.job_id > 0);
      check(rule.rate_bp >= 0 && rule.rate_bp <= commission::kBasisPoints);
      check(rule.fixed_cents >= 0 && rule.appoint_value >= 0);
      if (kind == commission::kQuickPayments) {
        check(rule.type == commission::kPercent && rule.appoint_type == commission::kPercent);
      }
    }
    return rows;
  } catch (const korva::server::ApiError&) {  // NOLINT(bugprone-empty-catch): refusing is expected
  }
  return {};
}

void proposals(const korva::server::Fields& in, const std::vector<commission::RuleRow>& rows) {
  try {
    const auto request = commission::read_calc(in);
    const auto rule_of = [&](std::size_t i) -> std::optional<commission::Rule> {
      if (rows.empty() || i % 3 == 2) return std::nullopt;
      return rows[i % rows.size()].rule;
    };
    const auto staff_of = [&](const std::vector<commission::StaffChoice>& choices) {
      std::vector<commission::StaffOnLine> out;
      for (std::size_t i = 0; i < choices.size(); ++i) {
        out.push_back({choices[i].id, std::nullopt, rule_of(i), choices[i].is_appoint,
                       choices[i].manual_cents});
      }
      return out;
    };
    if (request.stored_value) {
      check(request.amount_cents >= 0);
      for (const bool appoint : {false, true})
        check_line({request.amount_cents, 0, 1, staff_of(request.staffs)}, appoint);
    }
    for (const auto& line : request.lines) {
      check(line.number >= 1 && line.number <= 99'999);
      const auto price = line.real_price_cents.value_or(0);
      check(price >= 0);
      for (const bool appoint : {false, true})
        check_line(
            {price * line.number, price / 2 * line.number, line.number, staff_of(line.staffs)},
            appoint);
    }
  } catch (const korva::server::ApiError&) {  // NOLINT(bugprone-empty-catch): refusing is expected
  }
  try {
    const auto card = commission::read_open_card(in);
    check(card.card_id > 0 && card.price_cents >= 0);
  } catch (const korva::server::ApiError&) {  // NOLINT(bugprone-empty-catch): refusing is expected
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const korva::server::Fields in(korva::server::decode_json_object(text));
    staff_form(in);
    proposals(in, rules(in));
  } catch (const korva::server::ApiError&) {  // NOLINT(bugprone-empty-catch): not JSON
  }
  return 0;
}
