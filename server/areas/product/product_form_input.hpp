#pragma once
// The product form as the interface posts it. It is the whole record: the interface leaves
// out keys whose value is empty (0, "", an empty list), so a missing key means that empty
// value, never "keep what is stored" (otherwise an item could never be taken off the mall).
// Fields the form does not own (id, stock, sales) are not read here.
#include "areas/product/product_repo.hpp"
#include "core/fields.hpp"

namespace korva::server::product {

// Throws ApiError (400) naming the field whose value breaks its rule.
ProductFields read_product_form(const Fields& in);

}  // namespace korva::server::product
