#pragma once
// The member balance and points ledgers: every change of a member's stored balance or points
// is one movement row (kind, signed amount, the figure after it, source, operator, time). The
// figure moves only here, in the caller's transaction together with its movement, through a
// conditional update that refuses to go below zero, so it always equals the sum of the
// member's movements and two tills cannot overdraw one member.
#include <cstdint>
#include <memory>

#include "core/scope.hpp"
#include "db/database.hpp"
#include "ledger/movement.hpp"

namespace korva::server::ledger {

enum class MemberFigure { kBalance, kPoints };

// Appends movements to one figure through prepared statements (the import's many rows);
// append_balance and append_points use it once.
class MemberFigureWriter {
 public:
  MemberFigureWriter(WriteTx& tx, MemberFigure figure);
  MemberFigureWriter(const MemberFigureWriter&) = delete;
  MemberFigureWriter& operator=(const MemberFigureWriter&) = delete;
  ~MemberFigureWriter();
  // Answers the figure after the movement. Throws refused("会员余额不足" / "会员积分不足")
  // when it would drop below zero, not_found("会员不存在") when the brand has no such member.
  std::int64_t append(const StoreScope& store, std::int64_t member_id, const Movement& movement,
                      std::int64_t now);

 private:
  struct Bound;
  WriteTx& tx_;
  MemberFigure figure_;
  std::unique_ptr<Bound> bound_;
};

// Appends to the member's balance (cents) in `store` (the store where it happened) and
// answers the balance after it.
std::int64_t append_balance(WriteTx& tx, const StoreScope& store, std::int64_t member_id,
                            const Movement& movement, std::int64_t now);
std::int64_t append_points(WriteTx& tx, const StoreScope& store, std::int64_t member_id,
                           const Movement& movement, std::int64_t now);

// Undoes every movement of the brand's members recorded under `source` (members in id order)
// and answers the total moved. Refuses like append when a member's figure would go below zero.
std::int64_t reverse_balance(WriteTx& tx, const StoreScope& store, const Source& source,
                             const Reversal& reversal, std::int64_t now);
std::int64_t reverse_points(WriteTx& tx, const StoreScope& store, const Source& source,
                            const Reversal& reversal, std::int64_t now);

}  // namespace korva::server::ledger
