#pragma once
// Posting a hand-made document: read, check its products, move the stock through the ledger
// with the zero floor (never below zero), average the cost of inbound lines; one transaction.
#include <nlohmann/json.hpp>

#include "core/context.hpp"
#include "ledger/stock_kinds.hpp"

namespace korva::server::stock {

// Answers {id, order_no} of the new document.
nlohmann::json post_document(Ctx& ctx, ledger::Direction direction);

}  // namespace korva::server::stock
