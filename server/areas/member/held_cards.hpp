#pragma once
// Cards members hold (issued cards) and their remaining uses per item.
#include <soci/soci.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/scope.hpp"

namespace korva::server::member {

inline constexpr int kCardCount = 1;      // 次卡
inline constexpr int kCardUniversal = 2;  // 通卡
inline constexpr int kCardStored = 3;     // 储值卡
inline constexpr int kCardDuration = 4;   // 时长卡

struct HeldItem {
  std::int64_t product_id = 0;
  std::int64_t count = 0;
};

// Issues count cards through prepared statements, for many members on one session.
class CountCardIssuer {
 public:
  CountCardIssuer(soci::session& sql, const StoreScope& store, std::string name, std::string source,
                  std::int64_t now);
  CountCardIssuer(const CountCardIssuer&) = delete;
  CountCardIssuer& operator=(const CountCardIssuer&) = delete;
  ~CountCardIssuer();
  std::int64_t issue(std::int64_t member_id, const std::vector<HeldItem>& items);

 private:
  struct Bound;
  std::unique_ptr<Bound> bound_;
};

// A permanent count card with the given items and uses, issued in `store` without a card
// product (the import's way to bring remaining uses over); answers its id.
std::int64_t issue_count_card(soci::session& sql, const StoreScope& store, std::int64_t member_id,
                              const std::string& name, const std::vector<HeldItem>& items,
                              const std::string& source, std::int64_t now);

}  // namespace korva::server::member
