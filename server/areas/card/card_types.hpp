#pragma once
// The four kinds of member card, shared by the card products and the cards members hold.
#include <string_view>

namespace korva::server::card {

inline constexpr int kCount = 1;      // 次卡: items, each with its uses
inline constexpr int kUniversal = 2;  // 通卡: items sharing one total of uses
inline constexpr int kStored = 3;     // 储值卡: an amount credited to the balance
inline constexpr int kDuration = 4;  // 时长卡: items counted or unlimited, always limited in time

inline constexpr int kPermanent = 1;  // valid_type: never expires
inline constexpr int kLimited = 2;    // valid_type: valid for valid_days days from the opening

inline constexpr int kCounted = 1;    // number_type of an item: a number of uses
inline constexpr int kUnlimited = 2;  // number_type of an item: unlimited use (number 0)

// "次卡", "通卡", "储值卡", "时长卡"; "" for any other value.
inline std::string_view type_name(int type) {
  switch (type) {
    case kCount:
      return "次卡";
    case kUniversal:
      return "通卡";
    case kStored:
      return "储值卡";
    case kDuration:
      return "时长卡";
    default:
      return "";
  }
}

}  // namespace korva::server::card
