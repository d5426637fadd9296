/*
 * Converts a column by switching on the type the backend reported for it, so one reader serves
 * both databases. NULL gives the fallback, nullopt or "" depending on the method; a type with no
 * conversion throws.
 */
#include "db/row_reader.hpp"

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace korva::server {

std::int64_t RowReader::integer(std::size_t i, std::int64_t if_null) const {
  if (is_null(i)) return if_null;
  switch (row_.get_properties(i).get_data_type()) {
    case soci::dt_integer:
      return row_.get<int>(i);
    case soci::dt_long_long:
      return row_.get<long long>(i);
    case soci::dt_unsigned_long_long:
      return static_cast<std::int64_t>(row_.get<unsigned long long>(i));
    case soci::dt_double:
      // Rounded to nearest, halves away from zero: 2.5 gives 3, -2.5 gives -3.
      return static_cast<std::int64_t>(std::llround(row_.get<double>(i)));
    case soci::dt_string: {
      const auto text = row_.get<std::string>(i);
      std::int64_t value = 0;
      // The whole text must be an integer: "42" gives 42; "42x", " 42" or "" throws.
      const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
      if (ec != std::errc() || ptr != text.data() + text.size()) {
        throw std::runtime_error("column " + std::to_string(i) + " is not an integer");
      }
      return value;
    }
    default:
      throw std::runtime_error("column " + std::to_string(i) + " has no integer type");
  }
}

std::optional<std::int64_t> RowReader::optional_integer(std::size_t i) const {
  if (is_null(i)) return std::nullopt;
  return integer(i);
}

std::string RowReader::text(std::size_t i) const {
  if (is_null(i)) return {};
  switch (row_.get_properties(i).get_data_type()) {
    case soci::dt_string:
      return row_.get<std::string>(i);
    case soci::dt_integer:
    case soci::dt_long_long:
    case soci::dt_unsigned_long_long:
      // Integer columns are written as decimal text, e.g. 7 gives "7"; a double throws.
      return std::to_string(integer(i));
    default:
      throw std::runtime_error("column " + std::to_string(i) + " has no text type");
  }
}

std::optional<std::string> RowReader::optional_text(std::size_t i) const {
  if (is_null(i)) return std::nullopt;
  return text(i);
}

}  // namespace korva::server
