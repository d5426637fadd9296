/*
 * Posts an inbound stock document through the shared posting path with the in direction.
 */
#include "areas/stock/post_document.hpp"
#include "areas/stock/stock.hpp"

namespace korva::server::stock {

nlohmann::json inbound(Ctx& ctx) { return post_document(ctx, ledger::Direction::kIn); }

}  // namespace korva::server::stock
