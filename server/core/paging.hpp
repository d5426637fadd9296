#pragma once
// Paged lists: every list reads `page` (from 1) and `pageSize` (1–1000) the same way and
// answers {list, total, page}.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <utility>

#include "core/fields.hpp"

namespace korva::server {

struct Paging {
  std::int64_t page = 1;
  std::int64_t size = 10;
};

// `page` and `pageSize` of a list request; `default_size` rows when `pageSize` is absent.
Paging read_paging(const Fields& in, std::int64_t default_size = 10);

// {"list": [to_json(row)…], "total": total, "page": paging.page}.
template <typename Rows, typename ToJson>
nlohmann::json page_json(const Paging& paging, std::int64_t total, const Rows& rows,
                         ToJson&& to_json) {
  nlohmann::json list = nlohmann::json::array();
  list.get_ref<nlohmann::json::array_t&>().reserve(std::size(rows));
  for (const auto& row : rows) list.push_back(to_json(row));
  nlohmann::json out = nlohmann::json::object();
  out.emplace("list", std::move(list));
  out.emplace("total", total);
  out.emplace("page", paging.page);
  return out;
}

}  // namespace korva::server
