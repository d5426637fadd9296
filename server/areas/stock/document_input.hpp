#pragma once
// Reading a hand-made stock document from the body of stock/inbound or stock/outbound.
#include <cstdint>
#include <string>
#include <vector>

#include "core/fields.hpp"
#include "ledger/stock_kinds.hpp"

namespace korva::server::stock {

inline constexpr std::size_t kMaxLines = 500;
inline constexpr std::int64_t kMaxQuantity = 999'999'999;
inline constexpr std::size_t kMaxRemark = 50;

struct DocumentLine {
  std::int64_t product_id = 0;
  std::int64_t quantity = 0;  // whole units, 1 … kMaxQuantity
  std::int64_t price_cents = 0;
};

struct DocumentInput {
  std::string sub_type{};
  std::optional<std::int64_t> occurred_at{};  // absent: now
  std::string remark{};
  std::vector<DocumentLine> lines{};
};

// Refuses (invalid) a kind that is not one the screens create in this direction, a date
// that is not "YYYY-MM-DD HH:mm:ss" (or without seconds) in `timezone`, a remark over 50
// characters, no lines, more than kMaxLines, and lines without a product, with a quantity
// that is not a whole number from 1, or a unit price that is missing, negative or has more
// than two decimals. `operator` in the body is ignored: the caller is the operator.
DocumentInput read_document(const Fields& in, ledger::Direction direction,
                            std::string_view timezone);

}  // namespace korva::server::stock
