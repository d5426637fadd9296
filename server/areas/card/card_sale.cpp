#include "areas/card/card_sale.hpp"

#include <date/date.h>

#include <chrono>
#include <sstream>

#include "core/local_time.hpp"

namespace korva::server::card {
namespace {

// "YYYY-MM-DD" plus `days`.
std::string add_days(const std::string& day, std::int64_t days) {
  std::istringstream in(day);
  date::sys_days start;
  in >> date::parse("%Y-%m-%d", start);
  return date::format("%Y-%m-%d", start + date::days{days});
}

// a × b / c rounded half up, for non-negative values (c > 0). Prices stay below 10^11 cents
// and uses below 10^5, so the product fits.
std::int64_t scaled(std::int64_t a, std::int64_t b, std::int64_t c) { return (a * b + c / 2) / c; }

}  // namespace

Expiry card_expiry(std::int64_t opened_at, std::int64_t valid_days, std::string_view timezone) {
  Expiry out;
  out.expires_on = add_days(format_local_date(opened_at, timezone), valid_days - 1);
  const auto span = local_day_span(out.expires_on, out.expires_on, timezone);
  out.valid_until = span ? span->second : opened_at;
  return out;
}

std::vector<std::int64_t> use_values(const CardFields& card, std::int64_t paid_cents) {
  std::vector<std::int64_t> values(card.items.size(), 0);
  if (card.type == kUniversal) {
    if (card.products_count <= 0) return values;
    for (std::size_t i = 0; i < card.items.size(); ++i) {
      values[i] = scaled(paid_cents, card.items[i].number, card.products_count);
    }
    return values;
  }
  std::int64_t uses = 0;
  for (const auto& item : card.items) {
    if (item.number_type != kUnlimited) uses += item.number;
  }
  if (uses <= 0) return values;
  for (std::size_t i = 0; i < card.items.size(); ++i) {
    if (card.items[i].number_type != kUnlimited) values[i] = scaled(paid_cents, 1, uses);
  }
  return values;
}

}  // namespace korva::server::card
