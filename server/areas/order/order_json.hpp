#pragma once
// The order record as the order screens, the member detail and the receipt read it. Amounts
// are two-decimal yuan texts ("12.50"); mobiles are "****" for callers without
// `member:phone`; times are the store's local "YYYY-MM-DD HH:mm:ss".
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "areas/order/order_repo.hpp"

namespace korva::server::order {

struct JsonOptions {
  bool may_see_mobile = false;
  std::string timezone{};
};

// Texts of the order and line type codes (the deal engine's kinds), and of the status.
std::string order_type_name(int type);
std::string line_type_name(int type);
std::string status_name(const OrderRow& order);

// A list row (the record without the amounts the list does not show is not worth a second
// shape: rows carry the whole record).
nlohmann::json order_json(const OrderRow& order, const std::vector<OrderLine>& lines,
                          const JsonOptions& options, const std::vector<Recharge>& recharges = {});

}  // namespace korva::server::order
