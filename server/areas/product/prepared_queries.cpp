#include "areas/product/prepared_queries.hpp"

#include <stdexcept>

namespace korva::server::product {
namespace {

// More texts than this means something builds texts it should not; start over.
constexpr std::size_t kMaxTexts = 256;

}  // namespace

// The values are bound by reference once; later runs copy new values into them (one text
// always has the same kinds of values in the same places).
struct PreparedQueries::Prepared {
  Prepared(soci::session& sql, const SqlText& query) : params(query.params), statement(sql) {
    statement.exchange(soci::into(row));
    for (auto& param : params) {
      if (auto* number = std::get_if<std::int64_t>(&param)) {
        statement.exchange(soci::use(*number));
      } else {
        statement.exchange(soci::use(std::get<std::string>(param)));
      }
    }
    statement.alloc();
    statement.prepare(query.text);
    statement.define_and_bind();
  }

  std::vector<SqlValue> params;
  soci::row row;
  soci::statement statement;
};

PreparedQueries::PreparedQueries(soci::session& sql) : sql_(sql) {}
PreparedQueries::~PreparedQueries() = default;

PreparedQueries::Prepared& PreparedQueries::prepared(const SqlText& query) {
  auto it = cache_.find(query.text);
  if (it == cache_.end()) {
    if (cache_.size() >= kMaxTexts) cache_.clear();
    it = cache_.emplace(query.text, std::make_unique<Prepared>(sql_, query)).first;
  } else {
    auto& params = it->second->params;
    if (params.size() != query.params.size())
      throw std::logic_error("one SQL text with two parameter lists");
    for (std::size_t i = 0; i < params.size(); ++i) {
      if (params[i].index() != query.params[i].index())
        throw std::logic_error("one SQL text with two value kinds");
      params[i] = query.params[i];
    }
  }
  return *it->second;
}

void PreparedQueries::rows(const SqlText& query,
                           const std::function<void(const soci::row&)>& each) {
  auto& p = prepared(query);
  try {
    p.statement.execute();
    while (p.statement.fetch()) each(p.row);
  } catch (...) {
    forget(query);
    throw;
  }
}

void PreparedQueries::first_row(const SqlText& query,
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
void PreparedQueries::forget(const SqlText& query) { cache_.erase(query.text); }

}  // namespace korva::server::product
