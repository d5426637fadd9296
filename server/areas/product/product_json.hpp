#pragma once
// The product, category and unit records as the interface reads them.
#include <nlohmann/json.hpp>

#include "areas/product/category_repo.hpp"
#include "areas/product/product_repo.hpp"
#include "areas/product/unit_repo.hpp"

namespace korva::server::product {

// Money in yuan, flags 0/1; `category` is null when the item has none; `cover` is the first
// image and `description` the subtitle (points exchange).
nlohmann::json product_json(const ProductRow& row);
nlohmann::json category_json(const CategoryRow& row);
nlohmann::json unit_json(const UnitRow& row);

}  // namespace korva::server::product
