// The card form over whatever a client sends: a body either becomes a card product within
// its rules or fails with ApiError.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string_view>

#include "areas/card/card_form_input.hpp"
#include "core/api_error.hpp"
#include "core/body_decoding.hpp"

namespace {

namespace card = korva::server::card;

// __builtin_trap stops the run whether or not NDEBUG is defined, so the checks also hold in
// optimised builds.
void check(bool condition) {
  if (!condition) __builtin_trap();
}

// Stored-value cards carry no items. Other types carry between 1 and kItemsMax items with distinct
// positive product ids. Unlimited uses appear only on duration cards, with number 0; counted items
// have 1 to kUsesMax uses.
void check_items(const card::CardFields& f) {
  if (f.type == card::kStored) {
    check(f.items.empty());
    return;
  }
  check(!f.items.empty() && f.items.size() <= card::kItemsMax);
  std::set<std::int64_t> ids;
  for (const auto& item : f.items) {
    check(item.product_id >= 1 && ids.insert(item.product_id).second);
    if (item.number_type == card::kUnlimited) {
      check(f.type == card::kDuration && item.number == 0);
    } else {
      check(item.number_type == card::kCounted);
      check(item.number >= 1 && item.number <= card::kUsesMax);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const korva::server::Fields in(korva::server::decode_json_object(text));
    const auto f = card::read_card_form(in);
    // Every accepted form has a type in the kCount to kDuration range, a non-empty name, a price
    // of at least 0 and a sort within bounds.
    check(f.type >= card::kCount && f.type <= card::kDuration);
    check(!f.name.empty());
    check(f.price_cents >= 0 && f.sort >= 0 && f.sort <= card::kSortMax);
    check_items(f);
    // products_count is positive exactly when the card is universal, and it never exceeds
    // kUsesMax.
    check((f.type == card::kUniversal) == (f.products_count > 0));
    check(f.products_count <= card::kUsesMax);
    // Charge, gift and grade appear only on stored-value cards, each amount between 0 and
    // kStoredMaxCents.
    if (f.type != card::kStored) {
      check(f.charge_cents == 0 && f.gift_cents == 0 && !f.grade_id);
    } else {
      check(f.charge_cents >= 0 && f.charge_cents <= card::kStoredMaxCents);
      check(f.gift_cents >= 0 && f.gift_cents <= card::kStoredMaxCents);
    }
    // Duration cards must be limited in time. Limited cards last 1 to kValidDaysMax days, and any
    // other card is permanent with 0 days.
    if (f.type == card::kDuration) check(f.valid_type == card::kLimited);
    if (f.valid_type == card::kLimited) {
      check(f.valid_days >= 1 && f.valid_days <= card::kValidDaysMax);
    } else {
      check(f.valid_type == card::kPermanent && f.valid_days == 0);
    }
  } catch (
      const korva::server::ApiError&) {  // NOLINT(bugprone-empty-catch): refusing input is expected
  }
  return 0;
}
