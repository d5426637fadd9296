#pragma once
// What every ledger movement carries besides its amount: its kind, the source that caused it
// (an order, a refund, the import … and that record's id), the operator and a remark. A
// source can be reversed: the reversal moves each figure by minus the net of the source's
// movements and records itself under the same source, so the source then nets to zero and a
// second reversal changes nothing.
#include <cstdint>
#include <optional>
#include <string>

namespace korva::server::ledger {

// Kinds of movements (the `kind` column of the member and card ledgers). Add new kinds here.
inline constexpr const char* kManual = "manual";      // by hand; the import's opening figures
inline constexpr const char* kRecharge = "recharge";  // a top-up
inline constexpr const char* kConsume = "consume";    // paid from the balance, points spent, a use
inline constexpr const char* kRefund = "refund";      // a source reversed
inline constexpr const char* kIssue = "issue";        // uses a card comes with
inline constexpr const char* kEarn = "earn";          // points earned by a purchase

struct Movement {
  std::string kind{};
  std::int64_t amount = 0;    // signed: cents, points or uses
  std::string source_type{};  // what caused it: "import", "order", …
  std::optional<std::int64_t> source_id{};
  std::optional<std::int64_t> operator_id{};  // the account that made it
  std::string remark{};
};

struct Source {
  std::string type{};
  std::int64_t id = 0;
};

// How a reversal is recorded.
struct Reversal {
  std::string kind = kRefund;
  std::optional<std::int64_t> operator_id{};
  std::string remark{};
};

}  // namespace korva::server::ledger
