#pragma once
// Statements of the catalogue list kept prepared per pooled connection, one per SQL text.
// The text of a list query depends only on which filters are in use (every value is bound),
// so a connection sees a few dozen texts at most; each is parsed, and on PostgreSQL planned,
// once instead of on every request.
#include <soci/soci.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "areas/product/product_query.hpp"

namespace korva::server::product {

class PreparedQueries {
 public:
  explicit PreparedQueries(soci::session& sql);
  PreparedQueries(const PreparedQueries&) = delete;
  PreparedQueries& operator=(const PreparedQueries&) = delete;
  ~PreparedQueries();

  // Runs `query` and hands each result row to `each`.
  void rows(const SqlText& query, const std::function<void(const soci::row&)>& each);
  // The first row of `query` (which must answer one).
  void first_row(const SqlText& query, const std::function<void(const soci::row&)>& read);

 private:
  struct Prepared;
  Prepared& prepared(const SqlText& query);
  void forget(const SqlText& query);

  soci::session& sql_;
  std::unordered_map<std::string, std::unique_ptr<Prepared>> cache_;
};

}  // namespace korva::server::product
