/*
 * Posts an outbound stock document through the same posting path with the out direction.
 */
#include "areas/stock/post_document.hpp"
#include "areas/stock/stock.hpp"

namespace korva::server::stock {

nlohmann::json outbound(Ctx& ctx) { return post_document(ctx, ledger::Direction::kOut); }

}  // namespace korva::server::stock
