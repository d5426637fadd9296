#pragma once
// Coupons members hold. A held coupon belongs to the member (brand) and is used in the store
// that issued it. Its status is stored as unused (0) or used (1); an unused coupon past its
// expiry reads as expired (2) wherever it is read, so being right needs no scheduled job.
#include <soci/soci.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "areas/coupon/coupon_repo.hpp"
#include "core/scope.hpp"
#include "db/database.hpp"

namespace korva::server::coupon {

inline constexpr int kClaimed = 1;
inline constexpr int kSent = 2;

struct IssueResult {
  std::int64_t sent = 0;      // coupons issued
  std::int64_t skipped = 0;   // members already holding per_limit of it
  std::int64_t left_out = 0;  // members left without one because total_count ran out
};

// Issues up to `count` coupons of the locked `coupon` to each member (live members of the
// store's brand, ascending), skipping those at per_limit and stopping at total_count.
// Moves issued_count with a conditional update, so the total holds whatever runs at once.
IssueResult issue(WriteTx& tx, const StoreScope& store, const CouponRow& coupon,
                  const std::vector<std::int64_t>& members, std::int64_t count, int source,
                  std::int64_t now, const std::string& timezone);

// The live members of the brand among `ids` (ascending), or every live member of the brand.
std::vector<std::int64_t> live_members(soci::session& sql, const BrandScope& brand,
                                       const std::vector<std::int64_t>& ids);
std::vector<std::int64_t> all_live_members(soci::session& sql, const BrandScope& brand);

struct RecordFilter {
  std::optional<std::int64_t> coupon_id{};  // a coupon of the store
  std::optional<std::int64_t> member_id{};  // a member of the brand: its coupons of every store
  std::optional<int> status{};              // 0 unused, 1 used, 2 expired (as of now)
  std::int64_t page = 1;
  std::int64_t page_size = 10;
};

struct HeldRow {
  std::int64_t id = 0;
  std::int64_t member_id = 0;
  std::string member_name{};  // empty: the member was deleted
  std::string member_mobile{};
  bool member_live = false;
  int status = 0;  // as of now
  int source = kSent;
  std::int64_t discount_cents = 0;
  std::int64_t received_at = 0;
  std::optional<std::int64_t> used_at{};
  std::int64_t valid_from = 0;
  std::int64_t expire_at = 0;
  std::optional<std::int64_t> order_id{};
  CouponRow coupon{};  // the definition (id and fields)
};

struct RecordPage {
  std::vector<HeldRow> rows{};
  std::int64_t total = 0;
};

// Newest first. A member's coupons are read with the brand's scope, a coupon's with the
// store's.
RecordPage list_records(soci::session& sql, const StoreScope& store, const RecordFilter& filter,
                        std::int64_t now);

// The member's coupons usable in this store now: unused, within their validity, issued here.
std::vector<HeldRow> usable_coupons(soci::session& sql, const StoreScope& store,
                                    std::int64_t member_id, std::int64_t now);

// Marks the member's held coupon used by the order, only while it is still unused and valid;
// false when another till used it first (or it expired meanwhile).
bool redeem(WriteTx& tx, const StoreScope& store, std::int64_t member_id, std::int64_t held_id,
            std::int64_t order_id, std::int64_t discount_cents, std::int64_t now);

// A refunded order gives its coupon back: unused again (one past its expiry reads as expired).
void give_back(WriteTx& tx, const StoreScope& store, std::int64_t order_id);

struct CouponStats {
  std::int64_t coupon_count = 0;
  std::int64_t online_count = 0;
  std::int64_t issued_count = 0;
  std::int64_t used_count = 0;
  std::int64_t member_count = 0;
  std::int64_t today_issued = 0;
  std::int64_t discount_cents = 0;
  struct Day {
    std::string date;  // "MM-DD"
    std::int64_t issued = 0;
    std::int64_t used = 0;
  };
  std::vector<Day> trend{};  // the last seven days, oldest first
};
CouponStats coupon_stats(soci::session& sql, const StoreScope& store, std::int64_t now,
                         const std::string& timezone);

// The store's switch of the coupon feature (store setting "coupon_enabled", default on).
bool coupons_enabled(soci::session& sql, const StoreScope& store);
void set_coupons_enabled(soci::session& sql, const StoreScope& store, bool enabled,
                         std::int64_t now);

}  // namespace korva::server::coupon
