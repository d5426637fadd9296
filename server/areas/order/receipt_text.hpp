#pragma once
// The receipt of an order as plain text for a cloud printer (58 mm: 32 columns of ASCII, 16
// of wide characters), one printed line per text line. Mobiles are printed masked in the
// middle, as receipts are handed to customers.
#include <string>
#include <vector>

#include "areas/order/order_repo.hpp"

namespace korva::server::order {

std::string receipt_text(const std::string& store_name, const OrderRow& order,
                         const std::vector<OrderLine>& lines, const std::string& timezone);

}  // namespace korva::server::order
