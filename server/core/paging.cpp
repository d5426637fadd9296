/*
 * Reads the page number and page size of a list request; each falls back to a default when absent
 * and is refused when outside its range.
 */
#include "core/paging.hpp"

namespace korva::server {

Paging read_paging(const Fields& in, std::int64_t default_size) {
  Paging paging;
  paging.page =
      in.integer("page", IntRule{.min = 1, .max = 1'000'000, .label = "页码"}).value_or(1);
  paging.size = in.integer("pageSize", IntRule{.min = 1, .max = 1000, .label = "每页条数"})
                    .value_or(default_size);
  return paging;
}

}  // namespace korva::server
