#pragma once
// The member ledgers: every change of a member's stored balance and points is one movement
// row (kind, signed amount, the figure after it, source, operator, time). A member's
// balance_cents and integral are moved only here, in the caller's transaction together with
// the movement, so they always equal the sum of the member's movements.
#include <soci/soci.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/scope.hpp"

namespace korva::server::member {

// Kinds of movements (the `kind` column). Later areas add theirs here.
inline constexpr const char* kMoveManual = "manual";  // by hand, and opening balances of the import
inline constexpr const char* kMoveRecharge = "recharge";  // card top-up
inline constexpr const char* kMoveConsume = "consume";    // paid from the balance / points spent
inline constexpr const char* kMoveRefund = "refund";      // an order refunded back

struct Movement {
  std::string kind;
  std::int64_t amount = 0;  // cents for the balance, points for points; signed
  std::string source;       // what caused it: "import", "order", …
  std::optional<std::int64_t> source_id;
  std::optional<std::int64_t> operator_id;  // the account that made it
  std::string remark;
};

enum class Ledger { kBalance, kPoints };

// Appends movements to one ledger through prepared statements, for many movements on one
// session (the import). append_balance and append_points use it once.
class LedgerWriter {
 public:
  LedgerWriter(soci::session& sql, Ledger ledger);
  LedgerWriter(const LedgerWriter&) = delete;
  LedgerWriter& operator=(const LedgerWriter&) = delete;
  ~LedgerWriter();
  // Answers the figure after the movement; refuses as append_balance / append_points do.
  std::int64_t append(const StoreScope& store, std::int64_t member_id, const Movement& movement,
                      std::int64_t now);

 private:
  struct Bound;
  soci::session& sql_;
  Ledger ledger_;
  std::unique_ptr<Bound> bound_;
};

// Appends to the member's balance ledger in `store` (the store where it happened) and
// answers the balance after it. Throws refused("会员余额不足") when the balance would drop
// below zero, not_found when the brand has no such member.
std::int64_t append_balance(soci::session& sql, const StoreScope& store, std::int64_t member_id,
                            const Movement& movement, std::int64_t now);

// The same for points ("会员积分不足").
std::int64_t append_points(soci::session& sql, const StoreScope& store, std::int64_t member_id,
                           const Movement& movement, std::int64_t now);

}  // namespace korva::server::member
