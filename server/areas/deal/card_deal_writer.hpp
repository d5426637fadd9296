#pragma once
// The card side of a submitted deal, inside the deal's transaction and after its order lines:
// the uses a card use takes (card ledger, cards and items in id order), the held card a card
// sale or count top-up issues, the amount a stored-value card or balance top-up credits
// (balance ledger), the grade a stored-value card gives, and what a top-up credited
// (order_recharges).
#include <cstdint>
#include <optional>
#include <vector>

#include "areas/deal/order_writer.hpp"

namespace korva::server::deal {

// Answers the member's balance after a credit, when the deal credited one. Throws
// refused("该项目余次不足") when another till used the last counts first.
std::optional<std::int64_t> post_cards(WriteTx& tx, const StoreScope& store, std::int64_t order_id,
                                       const std::vector<std::int64_t>& line_ids,
                                       const OrderWrite& order, std::int64_t now);

}  // namespace korva::server::deal
