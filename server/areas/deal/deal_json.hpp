#pragma once
// The deal result as the trade screens read it, key by key.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "areas/commission/commission_calc.hpp"
#include "areas/deal/deal_inputs.hpp"

namespace korva::server::deal {

struct Submitted {
  std::int64_t order_id = 0;
  std::string order_number{};
  std::int64_t balance_after_cents = 0;
};

nlohmann::json deal_json(const ResolvedDeal& deal, const DealResult& result,
                         const std::vector<std::vector<commission::StaffCommission>>& staff,
                         bool show_phone, const std::optional<Submitted>& submitted);

}  // namespace korva::server::deal
