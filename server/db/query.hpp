#pragma once
// The one way to build SQL from pieces: fixed text, values bound by name (never written into
// the text), the tenancy predicate taken from a scope, and a portable row lock.
//
//   Query q;
//   q.sql("SELECT p.id, p.name").from("products p", store).where("p.deleted_at IS NULL");
//   if (filter.type) q.where("p.type = ").value(*filter.type);
//   q.sql(" ORDER BY p.id DESC").page(page, page_size);
//   for (const auto& row : q.rows(sql)) …
//
// from("products p", store) writes " FROM products p" and makes "p.store_id = :pN" the first
// condition of the WHERE (a BrandScope gives "p.brand_id = :pN"); where() adds conditions
// with AND. Joins go between from() and the first condition. sub() builds a subquery with
// its own FROM and WHERE inside the same statement. for_update(tx) locks the rows read on
// PostgreSQL and writes nothing on SQLite, whose write transaction holds the whole database.
#include <soci/soci.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/scope.hpp"
#include "db/database.hpp"

namespace korva::server {

using SqlValue = std::variant<std::int64_t, std::string>;

class Query {
 public:
  Query() = default;
  explicit Query(std::string_view text) { sql(text); }

  // Fixed text.
  Query& sql(std::string_view text);
  // ":pN" bound to `value`.
  Query& value(std::int64_t value);
  Query& value(std::string value);
  Query& value(const char* value) { return this->value(std::string(value)); }
  // ":pN, :pN+1, …" bound to the values (at least one).
  Query& values(const std::vector<std::int64_t>& values);
  Query& values(const std::vector<std::string>& values);

  // " FROM <table> [alias]" with the scope's tenancy condition.
  Query& from(std::string_view table, const StoreScope& store);
  Query& from(std::string_view table, const BrandScope& brand);
  // " FROM <table>" of a table that is not tenant-owned (or whose tenancy the caller states
  // in where()): sets up the WHERE all the same.
  Query& from_unscoped(std::string_view table);
  // " LEFT JOIN …" and the like, between from() and the conditions.
  Query& join(std::string_view text);
  // " WHERE <condition>" the first time, " AND <condition>" after; follow with value() to
  // complete "p.type = ".
  Query& where(std::string_view condition);
  // A subquery: body builds its own FROM and WHERE; the text goes where the call is.
  Query& sub(const std::function<void(Query&)>& body);
  // " LIMIT :a OFFSET :b" of page `page` (from 1) of `size` rows.
  Query& page(std::int64_t page, std::int64_t size);
  // " FOR UPDATE" on PostgreSQL; nothing on SQLite.
  Query& for_update(const WriteTx& tx);

  // The SQL so far; a tenancy condition still waiting for its WHERE is part of it.
  [[nodiscard]] std::string text() const;
  [[nodiscard]] const std::vector<SqlValue>& params() const { return params_; }
  [[nodiscard]] static std::string name_of(std::size_t index) {
    return "p" + std::to_string(index);
  }

  // Runs the query. The rowset reads the query's values: keep the query alive while reading.
  soci::rowset<soci::row> rows(soci::session& sql) const;
  // The first column of the first row as an integer (COUNT(*) and the like); 0 without rows.
  std::int64_t integer(soci::session& sql) const;
  // The first `count` columns of the first row as integers (zeros without rows), in one round
  // trip (no separate prepare on PostgreSQL).
  std::vector<std::int64_t> integers(soci::session& sql, std::size_t count) const;
  // An INSERT, UPDATE or DELETE: answers the rows it changed.
  std::int64_t execute(soci::session& sql) const;

 private:
  void open_conditions();  // writes the pending tenancy condition
  Query& scoped_from(std::string_view table, std::string_view column, std::int64_t id);
  [[nodiscard]] std::string pending_conditions() const;

  std::string text_;
  std::vector<SqlValue> params_;
  // Where the WHERE stands in the current (sub)query.
  bool from_open_ = false;   // after from(), before the first condition
  bool where_open_ = false;  // a WHERE has been written
  std::string tenancy_;      // "p.store_id = :pN" waiting for the WHERE (the value is bound)
};

}  // namespace korva::server
