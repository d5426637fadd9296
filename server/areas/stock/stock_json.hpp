#pragma once
// Documents and movements as the interface reads them (prices as JSON numbers of yuan, times
// as "YYYY-MM-DD HH:mm:ss" in the store's zone, kinds with their names).
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "areas/stock/stock_repo.hpp"

namespace korva::server::stock {

// `id order_no type sub_type sub_type_text date operator remark created_at`
nlohmann::json document_json(const DocumentRow& row, std::string_view timezone);
// The document with `products` [{product_id name quantity price stock_after}].
nlohmann::json document_detail_json(const DocumentRow& row,
                                    const std::vector<DocumentLineRow>& lines,
                                    std::string_view timezone);
// `id order_no transaction_type transaction{sub_type sub_type_text date operator} quantity
// price stock_after remark product_id product{id name}`
nlohmann::json movement_json(const MovementRow& row, std::string_view timezone);

}  // namespace korva::server::stock
