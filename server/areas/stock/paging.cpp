/*
 * Reads the optional direction key: absent or empty gives both directions, "in" and "out" pass,
 * and any other text is refused as invalid.
 */
#include "areas/stock/paging.hpp"

#include "core/api_error.hpp"

namespace korva::server::stock {

std::string read_direction(const Fields& in, std::string_view key) {
  auto direction = in.text(key, TextRule{.max_chars = 10, .label = "类型"}).value_or("");
  if (!direction.empty() && direction != "in" && direction != "out") {
    throw invalid("类型只能是 in 或 out");
  }
  return direction;
}

}  // namespace korva::server::stock
