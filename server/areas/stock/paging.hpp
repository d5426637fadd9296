#pragma once
// The paging keys every stock list reads: `page` (from 1) and `pageSize` (1–1000, default 10).
#include <cstdint>
#include <string>
#include <string_view>

#include "core/fields.hpp"

namespace korva::server::stock {

inline std::int64_t read_page(const Fields& in) {
  return in.integer("page", IntRule{.min = 1, .max = 1'000'000, .label = "页码"}).value_or(1);
}
inline std::int64_t read_page_size(const Fields& in) {
  return in.integer("pageSize", IntRule{.min = 1, .max = 1000, .label = "每页条数"}).value_or(10);
}

// "in", "out" or "" (both); anything else is refused.
std::string read_direction(const Fields& in, std::string_view key);

}  // namespace korva::server::stock
