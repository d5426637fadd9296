#pragma once
// Prices a decoded deal request and, when it is submitted, writes it in one transaction,
// once per Idempotency-Key.
#include <nlohmann/json.hpp>

#include "areas/deal/deal_request.hpp"
#include "core/context.hpp"

namespace korva::server::deal {

nlohmann::json run_deal(Ctx& ctx, const DealRequest& request);

}  // namespace korva::server::deal
