/*
 * Turns a card product and the amount paid for it into the card a member holds. sold_card copies
 * the product's fields, works out the last valid day through card_expiry and the value of one use
 * of each item through use_values. issue_sold_card checks that the member exists and is not
 * deleted in the brand, then hands that card to the card ledger. Dates are counted as calendar
 * days in the store's time zone, through format_local_date and local_day_span.
 */
#include "areas/card/card_sale.hpp"

#include <date/date.h>

#include <algorithm>
#include <charconv>
#include <chrono>

#include "areas/card/held_card_repo.hpp"
#include "core/api_error.hpp"
#include "core/local_time.hpp"

namespace korva::server::card {
namespace {

// "YYYY-MM-DD" (as format_local_date writes it) plus `days`.
std::string add_days(const std::string& day, std::int64_t days) {
  // Parses the fixed-width field starting at `at`; a field that is not digits leaves the value at
  // 0.
  const auto number = [&](std::size_t at, std::size_t length) {
    int value = 0;
    std::from_chars(day.data() + at, day.data() + at + length, value);
    return value;
  };
  // The year is characters 0-3, the month 5-6 and the day 8-9. Adding days through sys_days
  // carries correctly across month and year ends.
  const date::year_month_day ymd{date::year{number(0, 4)},
                                 date::month{static_cast<unsigned>(number(5, 2))},
                                 date::day{static_cast<unsigned>(number(8, 2))}};
  return date::format("%Y-%m-%d", date::sys_days{ymd} + date::days{days});
}

// a × b / c rounded half up, for non-negative values (c > 0). Prices stay below 10^11 cents
// and uses below 10^5, so the product fits.
std::int64_t scaled(std::int64_t a, std::int64_t b, std::int64_t c) { return (a * b + c / 2) / c; }

}  // namespace

Expiry card_expiry(std::int64_t opened_at, std::int64_t valid_days, std::string_view timezone) {
  Expiry out;
  // The opening day counts as the first day, so one day fewer is added: a 30-day card opened on
  // day D ends on D + 29.
  out.expires_on = add_days(format_local_date(opened_at, timezone), valid_days - 1);
  const auto span = local_day_span(out.expires_on, out.expires_on, timezone);
  // The last second of the last day comes from the zone's span for that day; if no span can be
  // computed, the end falls back to the opening time.
  out.valid_until = span ? span->second : opened_at;
  return out;
}

std::vector<std::int64_t> use_values(const CardFields& card, std::int64_t paid_cents) {
  std::vector<std::int64_t> values(card.items.size(), 0);
  if (card.type == kUniversal) {
    // A zero total would divide by zero in scaled, so every item is then worth 0.
    if (card.products_count <= 0) return values;
    for (std::size_t i = 0; i < card.items.size(); ++i) {
      // For example, 10000 cents paid for a total of 20 uses, with an item taking 2 uses per
      // consumption, gives (10000 × 2 + 10) / 20 = 1000.
      values[i] = scaled(paid_cents, card.items[i].number, card.products_count);
    }
    return values;
  }
  std::int64_t uses = 0;
  for (const auto& item : card.items) {
    if (item.number_type != kUnlimited) uses += item.number;
  }
  // When every item is unlimited there are no counted uses to divide by, so all values stay 0.
  if (uses <= 0) return values;
  for (std::size_t i = 0; i < card.items.size(); ++i) {
    // For example, 9000 cents over counted items of 5 and 4 uses gives 9000 / 9 = 1000 cents per
    // use for each of them.
    if (card.items[i].number_type != kUnlimited) values[i] = scaled(paid_cents, 1, uses);
  }
  return values;
}

ledger::NewCard sold_card(const CardRow& product, std::int64_t paid_cents, std::int64_t now,
                          std::string_view timezone) {
  const auto& f = product.fields;
  ledger::NewCard card;
  card.card_id = product.id;
  card.name = f.name;
  card.type = f.type;
  card.origin = "order";
  card.price_cents = paid_cents;
  card.valid_days = f.valid_days;
  // A duration card is limited whatever valid_type it stored, matching what the form input forces.
  card.valid_type = f.type == kDuration ? kLimited : f.valid_type;
  if (card.valid_type == kLimited) {
    // At least one day is passed, so a card with valid_days 0 still ends on its opening day.
    const auto expiry = card_expiry(now, std::max<std::int64_t>(f.valid_days, 1), timezone);
    card.valid_until = expiry.valid_until;
    card.expires_on = expiry.expires_on;
  }
  if (f.type == kUniversal) card.shared_count = f.products_count;
  if (f.type == kStored) {
    card.charge_cents = f.charge_cents;
    card.gift_cents = f.gift_cents;
    card.grade_id = f.grade_id;
  }
  const auto values = use_values(f, paid_cents);
  for (std::size_t i = 0; i < f.items.size(); ++i) {
    const auto& item = f.items[i];
    ledger::CardItem held;
    held.product_id = item.product_id;
    held.name = item.name;
    held.cost_price_cents = values[i];
    if (f.type == kUniversal) {
      // The uses are the card's total; the item keeps what one consumption takes.
      held.per_use = item.number;
    } else {
      held.number_type =
          item.number_type == kUnlimited ? ledger::kItemUnlimited : ledger::kItemCounted;
      held.count = held.number_type == ledger::kItemCounted ? item.number : 0;
    }
    card.items.push_back(std::move(held));
  }
  return card;
}

std::int64_t issue_sold_card(WriteTx& tx, const StoreScope& store, std::int64_t member_id,
                             const CardRow& product, std::int64_t paid_cents,
                             const ledger::Movement& meta, std::int64_t now,
                             std::string_view timezone) {
  const auto live = member_is_live(tx.sql(), store.brand(), member_id);
  // A member unknown in the brand (nullopt) and a deleted member (false) are both refused as not
  // found.
  if (!live || !*live) throw not_found("会员不存在");
  return ledger::issue_card(tx, store, member_id, sold_card(product, paid_cents, now, timezone),
                            meta, now);
}

}  // namespace korva::server::card
