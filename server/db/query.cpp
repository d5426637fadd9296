/*
 * Builds one SQL statement by appending to text_ and pushing each bound value onto params_, where
 * the Nth value is always named :p(N-1). A scoped FROM leaves its tenancy predicate pending in
 * tenancy_ while from_open_ is set. The next where(), sub(), non-empty sql() or FROM writes it as
 * WHERE (or AND), and text() appends it if nothing did. join() never flushes it, so joins stay
 * before the WHERE. The run methods bind params_ by those names onto a statement made from text().
 */
#include "db/query.hpp"

#include <algorithm>
#include <utility>

#include "db/row_reader.hpp"

namespace korva::server {
namespace {

// The column prefix of "products p" / "products AS p" ("p."), or "" for a bare table (also
// one with a clause such as "members INDEXED BY members_live").
std::string prefix_of(std::string_view table) {
  // Splits on single spaces, skipping empty words: "products AS p" gives three words and "p.",
  // while "members INDEXED BY members_live" gives four words and "".
  std::vector<std::string_view> words;
  for (std::size_t at = 0; at < table.size();) {
    const auto end = std::min(table.find(' ', at), table.size());
    if (end > at) words.push_back(table.substr(at, end - at));
    at = end + 1;
  }
  if (words.size() == 2) return std::string(words[1]) + ".";
  if (words.size() == 3 && (words[1] == "AS" || words[1] == "as"))
    return std::string(words[2]) + ".";
  return {};
}

template <typename Prepared>
void bind_all(Prepared& prepared, const std::vector<SqlValue>& params) {
  // The name bound at position i is the name value() wrote for it; the values are bound by
  // reference, so params_ must outlive the statement.
  for (std::size_t i = 0; i < params.size(); ++i) {
    if (const auto* number = std::get_if<std::int64_t>(&params[i])) {
      prepared, soci::use(*number, Query::name_of(i));
    } else {
      prepared, soci::use(std::get<std::string>(params[i]), Query::name_of(i));
    }
  }
}

}  // namespace

Query& Query::sql(std::string_view text) {
  // Text after a FROM first writes the pending condition, so " ORDER BY p.id" lands after "WHERE
  // p.store_id = :p0"; empty text leaves it pending.
  if (from_open_ && !text.empty()) open_conditions();
  text_ += text;
  return *this;
}

Query& Query::value(std::int64_t value) {
  // The name comes from params_.size() before the push, so it matches the value's index.
  text_ += ':' + name_of(params_.size());
  params_.emplace_back(value);
  return *this;
}

Query& Query::value(std::string value) {
  text_ += ':' + name_of(params_.size());
  params_.emplace_back(std::move(value));
  return *this;
}

Query& Query::values(const std::vector<std::int64_t>& list) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i > 0) text_ += ", ";
    value(list[i]);
  }
  return *this;
}

Query& Query::values(const std::vector<std::string>& list) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i > 0) text_ += ", ";
    value(list[i]);
  }
  return *this;
}

Query& Query::scoped_from(std::string_view table, std::string_view column, std::int64_t id) {
  from_unscoped(table);
  // Bound now, so the condition is part of the query even when nothing follows the FROM.
  tenancy_ = prefix_of(table) + std::string(column) + " = :" + name_of(params_.size());
  params_.emplace_back(id);
  return *this;
}

Query& Query::from(std::string_view table, const StoreScope& store) {
  return scoped_from(table, "store_id", store.store_id());
}

Query& Query::from(std::string_view table, const BrandScope& brand) {
  return scoped_from(table, "brand_id", brand.brand_id());
}

Query& Query::from_unscoped(std::string_view table) {
  // A second FROM, such as a subquery's, first writes the previous FROM's pending condition.
  if (from_open_) open_conditions();
  text_ += " FROM ";
  text_ += table;
  from_open_ = true;
  where_open_ = false;
  tenancy_.clear();
  return *this;
}

Query& Query::join(std::string_view text) {
  text_ += ' ';
  text_ += text;
  return *this;
}

std::string Query::pending_conditions() const {
  if (!from_open_ || tenancy_.empty()) return {};
  return (where_open_ ? " AND " : " WHERE ") + tenancy_;
}

void Query::open_conditions() {
  text_ += pending_conditions();
  // where_open_ is set only if a condition was written; after from_unscoped() the next where()
  // still writes " WHERE ".
  if (!tenancy_.empty()) where_open_ = true;
  from_open_ = false;
  tenancy_.clear();
}

std::string Query::text() const { return text_ + pending_conditions(); }

Query& Query::where(std::string_view condition) {
  if (from_open_) open_conditions();
  text_ += where_open_ ? " AND " : " WHERE ";
  where_open_ = true;
  text_ += condition;
  return *this;
}

Query& Query::sub(const std::function<void(Query&)>& body) {
  if (from_open_) open_conditions();
  // Saved so a WHERE inside the parentheses does not make the outer query's next condition an AND,
  // or the reverse.
  const bool where_open = where_open_;
  text_ += '(';
  where_open_ = false;
  body(*this);
  // The subquery's own pending condition must be written before its closing parenthesis.
  if (from_open_) open_conditions();
  text_ += ')';
  where_open_ = where_open;
  return *this;
}

Query& Query::page(std::int64_t page, std::int64_t size) {
  // Page 3 of size 20 binds 20 and (3 - 1) * 20 = 40.
  sql(" LIMIT ").value(size).sql(" OFFSET ").value((page - 1) * size);
  return *this;
}

Query& Query::for_update(const WriteTx& tx) {
  if (tx.dialect() == Dialect::kPostgres) sql(" FOR UPDATE");
  return *this;
}

soci::rowset<soci::row> Query::rows(soci::session& sql) const {
  soci::details::prepare_temp_type prepared = (sql.prepare << text());
  bind_all(prepared, params_);
  return soci::rowset<soci::row>(prepared);
}

// integers() always returns `count` elements, so front() has one.
std::int64_t Query::integer(soci::session& sql) const { return integers(sql, 1).front(); }

std::vector<std::int64_t> Query::integers(soci::session& sql, std::size_t count) const {
  soci::row row;
  {
    // A one-time statement runs when the last reference to it goes away.
    soci::details::once_temp_type once = (sql << text());
    bind_all(once, params_);
    once, soci::into(row);
  }
  std::vector<std::int64_t> out(count, 0);
  // Without a row the zeros stand; columns past the row's width also stay 0.
  if (!sql.got_data()) return out;
  const RowReader reader(row);
  for (std::size_t i = 0; i < count && i < row.size(); ++i) out[i] = reader.integer(i);
  return out;
}

std::int64_t Query::execute(soci::session& sql) const {
  soci::details::prepare_temp_type prepared = (sql.prepare << text());
  bind_all(prepared, params_);
  soci::statement statement(prepared);
  // Executes with data exchange; the count is of this run.
  statement.execute(true);
  return statement.get_affected_rows();
}

}  // namespace korva::server
