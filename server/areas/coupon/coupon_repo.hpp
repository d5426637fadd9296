#pragma once
// Coupon definitions in the database, always within one store. Type, name, value and
// threshold are written once, when the coupon is created; an edit changes the other fields.
// A definition is deleted only while none of it was issued.
#include <soci/soci.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/scope.hpp"
#include "db/database.hpp"

namespace korva::server::coupon {

inline constexpr int kDiscount = 1;  // 折扣券: value is the per mille paid (780: 7.8 折)
inline constexpr int kAmount = 2;    // 抵扣券: value is the cents off
inline constexpr int kAllItems = 1;
inline constexpr int kChosenItems = 2;
inline constexpr int kDaysFromClaim = 1;
inline constexpr int kFixedPeriod = 2;

// The fields the coupon form owns, as stored.
struct CouponFields {
  std::string name{};
  int type = kAmount;
  std::int64_t value = 0;
  std::int64_t min_amount_cents = 0;
  std::int64_t max_discount_cents = 0;  // type 1 only; 0: no cap
  int scope_type = kAllItems;
  std::vector<std::int64_t> product_ids{};  // scope 2 only, ascending, each once
  int valid_type = kDaysFromClaim;
  std::int64_t valid_days = 7;
  std::optional<std::int64_t> start_at{};  // valid_type 2 only
  std::optional<std::int64_t> end_at{};    // valid_type 2 only; the last second it is valid
  std::int64_t per_limit = 1;
  std::int64_t total_count = 0;  // 0: unlimited
  int status = 1;
  std::string remark{};
};

struct CouponRow {
  std::int64_t id = 0;
  CouponFields fields{};
  std::int64_t issued_count = 0;
  std::int64_t received_count = 0;  // coupons members hold of it (every source and status)
  std::int64_t used_count = 0;
  std::string claim_token{};
  std::int64_t created_at = 0;
};

struct CouponFilter {
  std::string keyword{};  // the name contains it; empty: no filter
  std::optional<int> type{};
  std::optional<int> status{};  // "online" 1, "offline" 0
  std::int64_t page = 1;
  std::int64_t page_size = 10;
};

struct CouponPage {
  std::vector<CouponRow> rows{};
  std::int64_t total = 0;
};

// Newest first.
CouponPage list_coupons(soci::session& sql, const StoreScope& store, const CouponFilter& filter);
std::optional<CouponRow> find_coupon(soci::session& sql, const StoreScope& store, std::int64_t id);
// The same, the row locked until the transaction ends (PostgreSQL; SQLite's write
// transaction holds the database).
std::optional<CouponRow> lock_coupon(WriteTx& tx, const StoreScope& store, std::int64_t id);

std::int64_t insert_coupon(WriteTx& tx, const StoreScope& store, const CouponFields& fields,
                           std::int64_t now);
// Writes every field but type, name, value and threshold.
void update_coupon(WriteTx& tx, const StoreScope& store, std::int64_t id,
                   const CouponFields& fields, std::int64_t now);
bool set_status(WriteTx& tx, const StoreScope& store, std::int64_t id, int status,
                std::int64_t now);
// Deletes a coupon none of which was issued; false when there is no such coupon.
bool delete_coupon(WriteTx& tx, const StoreScope& store, std::int64_t id);

// The chosen items of each of `coupon_ids` (coupons the caller found in its store).
std::map<std::int64_t, std::vector<std::int64_t>> coupon_items(
    soci::session& sql, const std::vector<std::int64_t>& coupon_ids);

// The ids among `ids` that are live products or services of the store.
std::vector<std::int64_t> live_items(soci::session& sql, const StoreScope& store,
                                     const std::vector<std::int64_t>& ids);

}  // namespace korva::server::coupon
