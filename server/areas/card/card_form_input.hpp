#pragma once
// The card form as the interface posts it: the whole record of a new card product. A missing
// key means its empty value. Only the keys of the chosen type are kept (items for types 1, 2
// and 4, the total uses for type 2, the amounts and grade for type 3); a duration card is
// always limited in time. Item names and the grade are checked against the database by the
// handler, not here.
#include "areas/card/card_repo.hpp"
#include "core/fields.hpp"

namespace korva::server::card {

inline constexpr std::size_t kNameMax = 50;
inline constexpr std::size_t kRemarkMax = 180;
inline constexpr std::size_t kItemsMax = 100;
inline constexpr std::int64_t kUsesMax = 99'999;              // uses of an item, total uses
inline constexpr std::int64_t kValidDaysMax = 36'500;         // a hundred years
inline constexpr std::int64_t kStoredMaxCents = 999'999'999;  // "9999999.99": ten characters
inline constexpr std::int64_t kSortMax = 999'999'999;

// Throws ApiError (400) naming the field whose value breaks its rule.
CardFields read_card_form(const Fields& in);

}  // namespace korva::server::card
