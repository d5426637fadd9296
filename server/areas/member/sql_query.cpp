/*
 * Builds SQL text piece by piece, naming each appended value :p1, :p2, … in the order it arrives.
 * Integers and strings go to separate deques, and order_ records which deque and slot belongs to
 * each name. prepare and integers replay that order to bind every name to its stored value. Deques
 * keep their elements in place as more are pushed, so the bound references stay valid while the
 * query lives.
 */
#include "areas/member/sql_query.hpp"

#include "db/row_reader.hpp"

namespace korva::server::member {

// The name counts on from those already made, so the third value of a query is p3; slot i of
// names_ pairs with slot i of order_.
std::string SqlQuery::next_name() {
  names_.push_back("p" + std::to_string(names_.size() + 1));
  return names_.back();
}

// Stores the value in integers_ and records (false, slot) so that binding later finds it by
// position.
SqlQuery& SqlQuery::value(std::int64_t value) {
  text_ += ":" + next_name();
  integers_.push_back(value);
  order_.emplace_back(false, integers_.size() - 1);
  return *this;
}

SqlQuery& SqlQuery::value(std::string value) {
  text_ += ":" + next_name();
  texts_.push_back(std::move(value));
  order_.emplace_back(true, texts_.size() - 1);
  return *this;
}

// Separators go only between items, and the names continue the query's count: after two earlier
// values, three ids append ":p3, :p4, :p5".
SqlQuery& SqlQuery::values(const std::vector<std::int64_t>& list) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i > 0) text_ += ", ";
    value(list[i]);
  }
  return *this;
}

SqlQuery& SqlQuery::values(const std::vector<std::string>& list) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i > 0) text_ += ", ";
    value(list[i]);
  }
  return *this;
}

// Binds in the order the names were made; each soci::use is bound by name, so the placeholders in
// text_ and names_ must correspond one to one.
soci::details::prepare_temp_type SqlQuery::prepare(soci::session& sql) {
  soci::details::prepare_temp_type prepared = (sql.prepare << text_);
  for (std::size_t i = 0; i < order_.size(); ++i) {
    const auto [is_text, index] = order_[i];
    if (is_text) {
      prepared, soci::use(texts_[index], names_[i]);
    } else {
      prepared, soci::use(integers_[index], names_[i]);
    }
  }
  return prepared;
}

soci::rowset<soci::row> SqlQuery::rows(soci::session& sql) {
  return soci::rowset<soci::row>(prepare(sql));
}

std::int64_t SqlQuery::integer(soci::session& sql) { return integers(sql, 1).front(); }

// Reads only the first row. Example: count 2 against a single-column SELECT fills out[0] and
// leaves out[1] at 0.
std::vector<std::int64_t> SqlQuery::integers(soci::session& sql, std::size_t count) {
  soci::row row;
  {
    // A one-time statement runs when the last reference to it goes away.
    soci::details::once_temp_type once = (sql << text_);
    for (std::size_t i = 0; i < order_.size(); ++i) {
      const auto [is_text, index] = order_[i];
      if (is_text) {
        once, soci::use(texts_[index], names_[i]);
      } else {
        once, soci::use(integers_[index], names_[i]);
      }
    }
    // A dynamic row receives whatever columns the SELECT returns, so column count and types are
    // read afterwards.
    once, soci::into(row);
  }
  std::vector<std::int64_t> out(count, 0);
  // Without a row, got_data is false and every requested column stays 0.
  if (!sql.got_data()) return out;
  const RowReader reader(row);
  for (std::size_t i = 0; i < count && i < row.size(); ++i) out[i] = reader.integer(i);
  return out;
}

}  // namespace korva::server::member
