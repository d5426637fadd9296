#pragma once
// Statements of hot queries kept prepared per pooled connection, one per SQL text. A Query's
// text depends only on which of its optional pieces are in use (every value is bound), so a
// connection sees a few dozen texts at most; each is parsed, and on PostgreSQL planned, once
// instead of on every request. Get one with db.per_connection<StatementCache>(sql).
#include <soci/soci.h>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "db/query.hpp"

namespace korva::server {

class StatementCache {
 public:
  explicit StatementCache(soci::session& sql);
  StatementCache(const StatementCache&) = delete;
  StatementCache& operator=(const StatementCache&) = delete;
  ~StatementCache();

  // Runs `query` and hands each result row to `each`.
  void rows(const Query& query, const std::function<void(const soci::row&)>& each);
  // The first row of `query` (which must answer one).
  void first_row(const Query& query, const std::function<void(const soci::row&)>& read);

 private:
  struct Prepared;
  Prepared& prepared(const Query& query);
  void forget(const Query& query);

  soci::session& sql_;
  std::unordered_map<std::string, std::unique_ptr<Prepared>> cache_;
};

}  // namespace korva::server
