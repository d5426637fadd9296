#pragma once
// A statement assembled from fixed pieces of SQL (filters present or not, id lists of a
// page) with every value bound by name. The query keeps its own copies of the names and
// values, so they live as long as the statement that reads them.
#include <soci/soci.h>

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace korva::server::member {

class SqlQuery {
 public:
  explicit SqlQuery(std::string text = {}) : text_(std::move(text)) {}

  SqlQuery& add(std::string_view sql) {
    text_ += sql;
    return *this;
  }
  // Appends ":<name>" and binds `value` to it.
  SqlQuery& value(std::int64_t value);
  SqlQuery& value(std::string value);
  // Appends ":p1, :p2, …" bound to `values` (at least one).
  SqlQuery& values(const std::vector<std::int64_t>& values);
  SqlQuery& values(const std::vector<std::string>& values);

  [[nodiscard]] const std::string& text() const { return text_; }

  soci::rowset<soci::row> rows(soci::session& sql);
  // The first column of the first row as an integer (COUNT(*) and the like); 0 without rows.
  std::int64_t integer(soci::session& sql);
  // The first `count` columns of the first row as integers (zeros without rows). Run as a
  // one-time statement: one round trip on PostgreSQL instead of prepare and execute.
  std::vector<std::int64_t> integers(soci::session& sql, std::size_t count);

 private:
  std::string next_name();
  soci::details::prepare_temp_type prepare(soci::session& sql);

  std::string text_;
  std::deque<std::string> names_;
  std::deque<long long> integers_;
  std::deque<std::string> texts_;
  std::vector<std::pair<bool, std::size_t>> order_;  // (is text, index) per name
};

}  // namespace korva::server::member
