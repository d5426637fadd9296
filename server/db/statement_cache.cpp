#include "db/statement_cache.hpp"

#include <stdexcept>

namespace korva::server {
namespace {

// More texts than this means something builds texts it should not; start over.
constexpr std::size_t kMaxTexts = 256;

}  // namespace

// The values are bound by reference and by name once; later runs copy new values into them
// (one text always has the same kinds of values in the same places).
struct StatementCache::Prepared {
  Prepared(soci::session& sql, const Query& query) : params(query.params()), statement(sql) {
    statement.exchange(soci::into(row));
    for (std::size_t i = 0; i < params.size(); ++i) {
      if (auto* number = std::get_if<std::int64_t>(&params[i])) {
        statement.exchange(soci::use(*number, Query::name_of(i)));
      } else {
        statement.exchange(soci::use(std::get<std::string>(params[i]), Query::name_of(i)));
      }
    }
    statement.alloc();
    statement.prepare(query.text());
    statement.define_and_bind();
  }

  std::vector<SqlValue> params;
  soci::row row;
  soci::statement statement;
};

StatementCache::StatementCache(soci::session& sql) : sql_(sql) {}
StatementCache::~StatementCache() = default;

StatementCache::Prepared& StatementCache::prepared(const Query& query) {
  auto it = cache_.find(query.text());
  if (it == cache_.end()) {
    if (cache_.size() >= kMaxTexts) cache_.clear();
    it = cache_.emplace(query.text(), std::make_unique<Prepared>(sql_, query)).first;
  } else {
    auto& params = it->second->params;
    const auto& fresh = query.params();
    if (params.size() != fresh.size())
      throw std::logic_error("one SQL text with two parameter lists");
    for (std::size_t i = 0; i < params.size(); ++i) {
      if (params[i].index() != fresh[i].index())
        throw std::logic_error("one SQL text with two value kinds");
      params[i] = fresh[i];
    }
  }
  return *it->second;
}

void StatementCache::rows(const Query& query, const std::function<void(const soci::row&)>& each) {
  auto& p = prepared(query);
  try {
    p.statement.execute();
    while (p.statement.fetch()) each(p.row);
  } catch (...) {
    forget(query);
    throw;
  }
}

void StatementCache::first_row(const Query& query,
                               const std::function<void(const soci::row&)>& read) {
  auto& p = prepared(query);
  try {
    if (!p.statement.execute(true))
      throw std::logic_error("a query that answers one row answered none");
    read(p.row);
    // Finish the result so the statement can be run again.
    while (p.statement.fetch()) {
    }
  } catch (...) {
    forget(query);
    throw;
  }
}

// A statement that failed midway may still stand on a row (and hold a SQLite read
// snapshot): drop it, the next run prepares it afresh.
void StatementCache::forget(const Query& query) { cache_.erase(query.text()); }

}  // namespace korva::server
