#pragma once
// Reads the columns of a soci::row by position whatever numeric type the backend reported
// (SQLite and PostgreSQL describe the same column differently: INTEGER, BIGINT, SMALLINT,
// COUNT(*) …), so repositories can share one SELECT for both databases.
#include <soci/soci.h>

#include <cstdint>
#include <optional>
#include <string>

namespace korva::server {

class RowReader {
 public:
  explicit RowReader(const soci::row& row) : row_(row) {}

  [[nodiscard]] bool is_null(std::size_t i) const { return row_.get_indicator(i) == soci::i_null; }
  [[nodiscard]] std::int64_t integer(std::size_t i, std::int64_t if_null = 0) const;
  [[nodiscard]] std::optional<std::int64_t> optional_integer(std::size_t i) const;
  [[nodiscard]] bool flag(std::size_t i) const { return integer(i) != 0; }
  [[nodiscard]] std::string text(std::size_t i) const;  // "" for NULL
  [[nodiscard]] std::optional<std::string> optional_text(std::size_t i) const;

 private:
  const soci::row& row_;
};

}  // namespace korva::server
