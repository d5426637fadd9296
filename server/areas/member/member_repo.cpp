/*
 * Reads and writes a brand's members. Reads go through member_select, which adds card figures to
 * each member, and member_from_row, which maps its columns by position. list_members first picks
 * the page's ids (from the recycle bin, a plain listing, or a word search through search_live) and
 * then loads just those rows with rows_by_ids, keeping the id order. Writes store search keys
 * derived from the profile next to it. insert, trash and restore_member move the brand's
 * member_counts row through count_members, so live_members can answer without counting.
 */
#include "areas/member/member_repo.hpp"

#include <map>
#include <tuple>

#include "areas/member/member_keys.hpp"
#include "core/crypto.hpp"
#include "db/query.hpp"
#include "db/row_reader.hpp"

namespace korva::server::member {
namespace {

// The member columns, then the card figures of each row read: cards held, and the counted
// uses left on valid cards (counted items of count and duration cards, the shared total of
// all-purpose cards), from the brand's members. Only used with a condition that picks a few.
Query member_select(const BrandScope& brand, std::int64_t now) {
  // The column order is the order member_from_row reads: 26 member columns (0–25), then the card
  // count (26), the counted items left on type 1 and 4 cards (27) and the shared total of type 2
  // cards (28). A card is valid when valid_type is 1 or valid_until is at or after now; now is
  // bound as a value twice because the text is split around it.
  Query q(
      "SELECT m.id, m.brand_id, m.store_id, m.pid, m.name, m.avatar, m.gender, m.number, "
      "m.mobile, m.birthday, m.grade_id, g.name, m.balance_cents, m.integral, "
      "m.total_recharge_cents, m.total_consume_cents, m.total_consume_times, m.first_consume_at, "
      "m.last_consume_at, m.openid, m.unionid, m.bind_token, m.remark, m.created_at, "
      "m.updated_at, m.deleted_at, "
      "(SELECT COUNT(*) FROM member_cards c WHERE c.member_id = m.id), "
      "(SELECT COALESCE(SUM(i.current_number), 0) FROM member_card_items i "
      "JOIN member_cards c ON c.id = i.member_card_id WHERE i.member_id = m.id "
      "AND i.number_type = 1 AND c.type IN (1, 4) AND (c.valid_type = 1 OR c.valid_until >= ");
  q.value(now).sql(")), (SELECT COALESCE(SUM(c.current_number), 0) FROM member_cards c ");
  q.sql("WHERE c.member_id = m.id AND c.type = 2 AND (c.valid_type = 1 OR c.valid_until >= ");
  q.value(now).sql("))");
  // The LEFT JOIN keeps members whose grade_id is null or names no grade.
  q.from("members m", brand).join("LEFT JOIN member_grades g ON g.id = m.grade_id");
  return q;
}

// Reads by position, so a column added to member_select must be read here at the same index.
// products_count adds the two card sums at 27 and 28 into one figure.
MemberRow member_from_row(const soci::row& raw) {
  const RowReader r(raw);
  MemberRow row;
  row.id = r.integer(0);
  row.brand_id = r.integer(1);
  row.store_id = r.integer(2);
  row.pid = r.integer(3);
  row.profile.name = r.text(4);
  row.profile.avatar = r.text(5);
  row.profile.gender = static_cast<int>(r.integer(6));
  row.profile.number = r.text(7);
  row.profile.mobile = r.text(8);
  row.profile.birthday = r.optional_text(9);
  row.profile.grade_id = r.optional_integer(10);
  row.grade_name = r.text(11);
  row.balance_cents = r.integer(12);
  row.integral = r.integer(13);
  row.total_recharge_cents = r.integer(14);
  row.total_consume_cents = r.integer(15);
  row.total_consume_times = r.integer(16);
  row.first_consume_at = r.optional_integer(17);
  row.last_consume_at = r.optional_integer(18);
  row.openid = r.text(19);
  row.unionid = r.text(20);
  row.bind_token = r.text(21);
  row.profile.remark = r.text(22);
  row.created_at = r.integer(23);
  row.updated_at = r.integer(24);
  row.deleted_at = r.optional_integer(25);
  row.card_count = r.integer(26);
  row.products_count = r.integer(27) + r.integer(28);
  return row;
}

// The search columns a profile is stored with.
struct SearchKeys {
  // The number uppercased, so number searches ignore ASCII case.
  std::string number_key;
  // number_key reversed, so an ending of the number becomes a prefix range.
  std::string number_rev;
  // The mobile reversed, for the same ending search.
  std::string mobile_rev;
};

// insert, update and MemberInserter all store these keys, so they match what word_matches builds
// from the search words.
SearchKeys keys_of(const MemberProfile& profile) {
  SearchKeys keys;
  keys.number_key = upper_ascii(profile.number);
  keys.number_rev = reverse_utf8(keys.number_key);
  keys.mobile_rev = reverse_utf8(profile.mobile);
  return keys;
}

// One way the words can match: a prefix range of an indexed column, or (for callers who
// may not see mobiles) the whole mobile.
struct Match {
  std::string column;
  // Inclusive lower bound; high is the exclusive upper bound, both from prefix_range.
  std::string low;
  std::string high;
  // When set, low and high are unused and the column must equal this value in full.
  std::optional<std::string> equal;
};

// Name and number are always tried by prefix, and the number's ending only from 4 characters up.
// All-digit words also try the mobile, by prefix and ending when mobile prefixes are allowed,
// otherwise only in full at 11 digits. With prefixes allowed, "1380" gives name, number_key,
// number_rev, mobile and mobile_rev, while "138" gives name, number_key and mobile.
std::vector<Match> word_matches(const ListQuery& query) {
  constexpr std::size_t kMinEnding = 4;  // shorter endings match too much to be useful
  const auto& words = query.words;
  std::vector<Match> matches;
  auto by_prefix = [&](const char* column, const std::string& prefix) {
    auto range = prefix_range(prefix);
    matches.push_back({column, std::move(range.low), std::move(range.high), std::nullopt});
  };
  by_prefix("name", words);
  const auto number_key = upper_ascii(words);
  by_prefix("number_key", number_key);
  // Reversing the uppercased words lines up with the stored number_rev, which is the reversal of
  // the uppercased number.
  if (words.size() >= kMinEnding) by_prefix("number_rev", reverse_utf8(number_key));
  if (all_digits(words) && query.match_mobile_prefix) {
    by_prefix("mobile", words);
    if (words.size() >= kMinEnding) by_prefix("mobile_rev", reverse_utf8(words));
  } else if (all_digits(words) && words.size() == 11) {
    matches.push_back({"mobile", {}, {}, words});
  }
  return matches;
}

// Both ends are inclusive; there is no condition when created is unset.
void add_created(Query& q, const ListQuery& query, const std::string& column) {
  if (!query.created) return;
  q.where(column + " >= ").value(query.created->first);
  q.where(column + " <= ").value(query.created->second);
}

// "(col >= :low AND col < :high)" or "col = :value", columns prefixed with `alias` and
// followed by `suffix`, written where the query stands.
void write_match(Query& q, const Match& match, std::string_view alias = {},
                 std::string_view suffix = {}) {
  // With alias "m." and no suffix the column is m.name; with the suffix " || ''" it becomes the
  // expression (name || '').
  const std::string column =
      suffix.empty() ? std::string(alias) + match.column
                     : "(" + std::string(alias) + match.column + std::string(suffix) + ")";
  if (match.equal) {
    q.sql(column + " = ").value(*match.equal);
    return;
  }
  q.sql("(" + column + " >= ").value(match.low);
  q.sql(" AND " + column + " < ").value(match.high).sql(")");
}

// All ways go inside one parenthesised condition joined by OR, so a row is kept when any way
// matches.
void add_any_match(Query& q, const std::vector<Match>& matches, std::string_view alias = {},
                   std::string_view suffix = {}) {
  q.where("(");
  for (std::size_t i = 0; i < matches.size(); ++i) {
    if (i > 0) q.sql(" OR ");
    write_match(q, matches[i], alias, suffix);
  }
  q.sql(")");
}

// Live members of the brand matching one way: its partial index holds exactly them.
void add_branch(Query& q, const BrandScope& brand, const ListQuery& query, const Match& match) {
  // where("") opens an empty condition that write_match fills by writing right after it. The
  // deleted_at and non-empty conditions spell out the rows the column's partial index holds.
  q.from("members", brand).where("deleted_at IS NULL").where(match.column + " <> ''").where("");
  write_match(q, match);
  add_created(q, query, "created_at");
}

// Column 0 of each row, in the query's order.
std::vector<std::int64_t> ids_of(const Query& q, soci::session& sql) {
  std::vector<std::int64_t> ids;
  for (const auto& row : q.rows(sql)) ids.push_back(RowReader(row).integer(0));
  return ids;
}

// A page of live members matching the words, and their number. Each way is counted on its
// own index; only when several ways match do the matches need merging. The page is either
// the union of the ways sorted by id (cost: the matches), or a walk down the brand's
// members newest first until the page is full (cost: page end × members ÷ matches) —
// whichever reads fewer rows.
std::pair<std::vector<std::int64_t>, std::int64_t> search_live(soci::session& sql, Dialect dialect,
                                                               const BrandScope& brand,
                                                               const ListQuery& query) {
  // Every way's count and the brand's member count in one statement.
  const auto matches = word_matches(query);
  // One SELECT of scalar subqueries: a count for each way, then the brand's live count, read back
  // as matches.size() + 1 integers in that order. COALESCE(MAX(live), 0) gives 0 when the brand
  // has no counts row yet.
  Query counts("SELECT ");
  for (const auto& match : matches) {
    counts.sub([&](Query& s) {
      s.sql("SELECT COUNT(*)");
      add_branch(s, brand, query, match);
    });
    counts.sql(", ");
  }
  counts.sub(
      [&](Query& s) { s.sql("SELECT COALESCE(MAX(live), 0)").from("member_counts", brand); });
  const auto figures = counts.integers(sql, matches.size() + 1);
  std::vector<Match> hit;
  std::int64_t total = 0;
  // Ways with no match are dropped, so neither the union nor the walk touches them. total starts
  // as the plain sum, which counts a member matched two ways twice.
  for (std::size_t i = 0; i < matches.size(); ++i) {
    if (figures[i] > 0) {
      hit.push_back(matches[i]);
      total += figures[i];
    }
  }
  const std::int64_t members = figures.back();
  // Nothing matched, so the page is empty and no further query runs.
  if (hit.empty()) return {{}, 0};
  auto add_union = [&](Query& q) {
    for (std::size_t i = 0; i < hit.size(); ++i) {
      q.sql(i == 0 ? "SELECT id" : " UNION SELECT id");
      add_branch(q, brand, query, hit[i]);
    }
  };
  // UNION removes duplicate ids, so its count is the exact total; with a single way, that way's
  // count is already exact.
  if (hit.size() > 1) {  // a member may match two ways
    Query count("SELECT COUNT(*) FROM ");
    count.sub(add_union).sql(" AS h");
    total = count.integer(sql);
  }
  // The last row this page needs; page 3 of 10 gives 30.
  const std::int64_t page_end = query.page * query.page_size;
  Query page;
  // The walk wins when page_end × members ≤ total². For example, 30 × 100000 = 3000000 against
  // total 2000 → 4000000 means walk; with total 1000 → 1000000 the union is read instead.
  if (page_end * members <= total * total) {
    // The matches are checked on each member walked, not looked up: "|| ''" keeps the
    // planner off their indexes.
    page.sql("SELECT id")
        .from(dialect == Dialect::kSqlite ? "members INDEXED BY members_live" : "members", brand);
    page.where("deleted_at IS NULL");
    add_created(page, query, "created_at");
    add_any_match(page, hit, {}, " || ''");
    page.sql(" ORDER BY id DESC");
  } else {
    // The union's ids come out newest first, the same order as the walk.
    page.sql("SELECT h.id FROM ").sub(add_union).sql(" AS h ORDER BY h.id DESC");
  }
  // The page limits are added to whichever query was built.
  page.page(query.page, query.page_size);
  return {ids_of(page, sql), total};
}

// Loads all rows in one IN query, then puts them back into the order of ids, since IN does not
// keep it. An id not found in the brand is skipped, so the result can be shorter than ids.
std::vector<MemberRow> rows_by_ids(soci::session& sql, const BrandScope& brand,
                                   const std::vector<std::int64_t>& ids, std::int64_t now) {
  if (ids.empty()) return {};
  auto q = member_select(brand, now);
  q.where("m.id IN (").values(ids).sql(")");
  std::map<std::int64_t, MemberRow> by_id;
  for (const auto& raw : q.rows(sql)) {
    auto row = member_from_row(raw);
    by_id.emplace(row.id, std::move(row));
  }
  std::vector<MemberRow> rows;
  rows.reserve(ids.size());
  for (const auto id : ids) {
    if (auto it = by_id.find(id); it != by_id.end()) rows.push_back(std::move(it->second));
  }
  return rows;
}

// The first row's id, or nullopt when the query returns no rows.
std::optional<std::int64_t> first_id(const Query& q, soci::session& sql) {
  for (const auto& row : q.rows(sql)) return RowReader(row).integer(0);
  return std::nullopt;
}

// The comma operator of prepare_temp_type appends each named use in turn. The indicators, birthday
// text, grade id and gender are bound by address, so they must be the caller's locals that live
// until the statement runs.
void bind_profile(soci::details::prepare_temp_type& prepared, const MemberProfile& p,
                  const SearchKeys& keys, soci::indicator& birthday,
                  const std::string& birthday_text, soci::indicator& grade,
                  const long long& grade_id, const int& gender) {
  prepared, soci::use(p.name, "name"), soci::use(p.avatar, "avatar"), soci::use(gender, "gender"),
      soci::use(p.number, "number"), soci::use(keys.number_key, "number_key"),
      soci::use(keys.number_rev, "number_rev"), soci::use(p.mobile, "mobile"),
      soci::use(keys.mobile_rev, "mobile_rev"), soci::use(birthday_text, birthday, "birthday"),
      soci::use(grade_id, grade, "grade_id"), soci::use(p.remark, "remark");
}

}  // namespace

// No deleted_at condition is added, so a member in the recycle bin is found too. The first row
// read is answered, and nullopt when there is none.
std::optional<MemberRow> find(soci::session& sql, const BrandScope& brand, std::int64_t id,
                              std::int64_t now) {
  auto q = member_select(brand, now);
  q.where("m.id = ").value(id);
  std::vector<MemberRow> rows;
  for (const auto& raw : q.rows(sql)) rows.push_back(member_from_row(raw));
  if (rows.empty()) return std::nullopt;
  return std::move(rows.front());
}

// An empty mobile is never treated as held, so members without a mobile never collide. except
// leaves out the member being edited.
std::optional<std::int64_t> live_with_mobile(soci::session& sql, const BrandScope& brand,
                                             const std::string& mobile, std::int64_t except) {
  if (mobile.empty()) return std::nullopt;
  Query q("SELECT id");
  q.from("members", brand).where("deleted_at IS NULL").where("mobile <> ''");
  q.where("mobile = ").value(mobile).where("id <> ").value(except);
  return first_id(q, sql);
}

// Compares uppercased keys, so "ab12" and "AB12" are the same number; an empty key is never
// treated as held.
std::optional<std::int64_t> live_with_number(soci::session& sql, const BrandScope& brand,
                                             const std::string& number, std::int64_t except) {
  const auto key = upper_ascii(number);
  if (key.empty()) return std::nullopt;
  Query q("SELECT id");
  q.from("members", brand).where("deleted_at IS NULL").where("number_key <> ''");
  q.where("number_key = ").value(key).where("id <> ").value(except);
  return first_id(q, sql);
}

// The storage the prepared INSERT is bound to. insert overwrites it for each member and executes,
// so it must stay at one address for the statement's life.
struct MemberInserter::Bound {
  long long brand_id = 0;
  long long store_id = 0;
  long long at = 0;
  MemberProfile profile;
  SearchKeys keys;
  int gender = 0;
  std::string birthday;
  soci::indicator birthday_ind = soci::i_null;
  long long grade_id = 0;
  soci::indicator grade_ind = soci::i_null;
  std::string token;
  long long id = 0;
  std::optional<soci::statement> statement;
};

// Brand, store and time are fixed at construction, so every member inserted through one inserter
// gets the same store and the same created_at and updated_at, both bound to at.
MemberInserter::MemberInserter(soci::session& sql, const StoreScope& store, std::int64_t now)
    : bound_(std::make_unique<Bound>()) {
  auto& b = *bound_;
  b.brand_id = store.brand_id();
  b.store_id = store.store_id();
  b.at = now;
  b.statement.emplace((
      sql.prepare
          << "INSERT INTO members (brand_id, store_id, name, avatar, gender, number, number_key, "
             "number_rev, "
             "mobile, mobile_rev, birthday, grade_id, remark, bind_token, created_at, updated_at) "
             "VALUES "
             "(:brand, :store, :name, :avatar, :gender, :number, :number_key, :number_rev, "
             ":mobile, "
             ":mobile_rev, :birthday, :grade_id, :remark, :token, :created, :updated) RETURNING id",
      soci::use(b.brand_id, "brand"), soci::use(b.store_id, "store"),
      soci::use(b.profile.name, "name"), soci::use(b.profile.avatar, "avatar"),
      soci::use(b.gender, "gender"), soci::use(b.profile.number, "number"),
      soci::use(b.keys.number_key, "number_key"), soci::use(b.keys.number_rev, "number_rev"),
      soci::use(b.profile.mobile, "mobile"), soci::use(b.keys.mobile_rev, "mobile_rev"),
      soci::use(b.birthday, b.birthday_ind, "birthday"),
      soci::use(b.grade_id, b.grade_ind, "grade_id"), soci::use(b.profile.remark, "remark"),
      soci::use(b.token, "token"), soci::use(b.at, "created"), soci::use(b.at, "updated"),
      soci::into(b.id)));
}

MemberInserter::~MemberInserter() = default;

// Each member gets a fresh bind_token from random_hex(16), and execute reads the new id into b.id.
// Unlike the free insert, this does not touch member_counts.
std::int64_t MemberInserter::insert(const MemberProfile& profile) {
  auto& b = *bound_;
  b.profile = profile;
  b.keys = keys_of(profile);
  b.gender = profile.gender;
  b.birthday = profile.birthday.value_or("");
  b.birthday_ind = profile.birthday ? soci::i_ok : soci::i_null;
  b.grade_id = profile.grade_id.value_or(0);
  b.grade_ind = profile.grade_id ? soci::i_ok : soci::i_null;
  b.token = random_hex(16);
  b.statement->execute(true);
  // Step past the returned row so the statement is done (SQLite refuses to release a
  // savepoint while a statement is still stepping).
  b.statement->fetch();
  return b.id;
}

// Adds one live member to member_counts once the row is in.
std::int64_t insert(soci::session& sql, const StoreScope& store, const MemberProfile& profile,
                    std::int64_t now) {
  MemberInserter inserter(sql, store, now);
  const auto id = inserter.insert(profile);
  count_members(sql, store.brand(), 1, 0);
  return id;
}

// Rewrites every profile column and its search keys, so fields left empty in profile become empty.
// A member in the recycle bin is not touched and the answer is false. The locals exist because
// each use binds their address.
bool update(soci::session& sql, const BrandScope& brand, std::int64_t id,
            const MemberProfile& profile, std::int64_t now) {
  const auto keys = keys_of(profile);
  const long long brand_id = brand.brand_id();
  const long long member_id = id;
  const long long at = now;
  soci::indicator birthday = profile.birthday ? soci::i_ok : soci::i_null;
  const std::string birthday_text = profile.birthday.value_or("");
  soci::indicator grade = profile.grade_id ? soci::i_ok : soci::i_null;
  const long long grade_id = profile.grade_id.value_or(0);
  const int gender = profile.gender;
  soci::details::prepare_temp_type prepared =
      (sql.prepare
       << "UPDATE members SET name = :name, avatar = :avatar, gender = :gender, number = :number, "
          "number_key = :number_key, number_rev = :number_rev, mobile = :mobile, mobile_rev = "
          ":mobile_rev, "
          "birthday = :birthday, grade_id = :grade_id, remark = :remark, updated_at = :updated "
          "WHERE id = :id AND brand_id = :brand AND deleted_at IS NULL");
  bind_profile(prepared, profile, keys, birthday, birthday_text, grade, grade_id, gender);
  // The remaining binds go after bind_profile's, by name.
  prepared, soci::use(at, "updated"), soci::use(member_id, "id"), soci::use(brand_id, "brand");
  soci::statement statement(prepared);
  statement.execute(true);
  return statement.get_affected_rows() > 0;
}

// Changes only the avatar; false for a trashed member or one outside the brand.
bool set_avatar(soci::session& sql, const BrandScope& brand, std::int64_t id,
                const std::string& url, std::int64_t now) {
  const long long brand_id = brand.brand_id();
  const long long member_id = id;
  const long long at = now;
  soci::statement statement =
      (sql.prepare << "UPDATE members SET avatar = :a, updated_at = :t "
                      "WHERE id = :id AND brand_id = :b AND deleted_at IS NULL",
       soci::use(url), soci::use(at), soci::use(member_id), soci::use(brand_id));
  statement.execute(true);
  return statement.get_affected_rows() > 0;
}

// The EXISTS clause makes the update match nothing when the grade is missing or belongs to another
// brand, so false covers both. The placeholders g/g2 and b/b2 repeat because each takes its own
// use.
bool set_grade(soci::session& sql, const BrandScope& brand, std::int64_t id, std::int64_t grade_id,
               std::int64_t now) {
  const long long brand_id = brand.brand_id();
  const long long member_id = id;
  const long long grade = grade_id;
  const long long at = now;
  soci::statement statement =
      (sql.prepare << "UPDATE members SET grade_id = :g, updated_at = :t "
                      "WHERE id = :id AND brand_id = :b AND deleted_at IS NULL AND EXISTS "
                      "(SELECT 1 FROM member_grades WHERE id = :g2 AND brand_id = :b2)",
       soci::use(grade, "g"), soci::use(at, "t"), soci::use(member_id, "id"),
       soci::use(brand_id, "b"), soci::use(grade, "g2"), soci::use(brand_id, "b2"));
  statement.execute(true);
  return statement.get_affected_rows() > 0;
}

// The deleted_at IS NULL guard makes a second trash of the same member answer false and leave the
// counts alone. Otherwise one live member becomes one trashed, and deleted_at and updated_at share
// the same time.
bool trash(soci::session& sql, const BrandScope& brand, std::int64_t id, std::int64_t now) {
  const long long brand_id = brand.brand_id();
  const long long member_id = id;
  const long long at = now;
  soci::statement statement =
      (sql.prepare << "UPDATE members SET deleted_at = :t, updated_at = :u "
                      "WHERE id = :id AND brand_id = :b AND deleted_at IS NULL",
       soci::use(at), soci::use(at), soci::use(member_id), soci::use(brand_id));
  statement.execute(true);
  if (statement.get_affected_rows() == 0) return false;
  count_members(sql, brand, -1, 1);
  return true;
}

// The mirror of trash: only a deleted member is restored, and one trashed member becomes live
// again.
bool restore_member(soci::session& sql, const BrandScope& brand, std::int64_t id,
                    std::int64_t now) {
  const long long brand_id = brand.brand_id();
  const long long member_id = id;
  const long long at = now;
  soci::statement statement =
      (sql.prepare << "UPDATE members SET deleted_at = NULL, updated_at = :u "
                      "WHERE id = :id AND brand_id = :b AND deleted_at IS NOT NULL",
       soci::use(at), soci::use(member_id), soci::use(brand_id));
  statement.execute(true);
  if (statement.get_affected_rows() == 0) return false;
  count_members(sql, brand, 1, -1);
  return true;
}

// Upserts the brand's counts row. The first change creates it with the deltas as its values, and
// later changes add to them; a live count of 10 with delta -1 becomes 9.
void count_members(soci::session& sql, const BrandScope& brand, std::int64_t live_delta,
                   std::int64_t trashed_delta) {
  const long long brand_id = brand.brand_id();
  const long long live = live_delta;
  const long long trashed = trashed_delta;
  sql << "INSERT INTO member_counts (brand_id, live, trashed) VALUES (:b, :l, :t) "
         "ON CONFLICT (brand_id) DO UPDATE SET live = member_counts.live + excluded.live, "
         "trashed = member_counts.trashed + excluded.trashed",
      soci::use(brand_id), soci::use(live), soci::use(trashed);
}

// Reads the stored live count instead of counting members.
std::int64_t live_members(soci::session& sql, const BrandScope& brand) {
  Query q("SELECT live");
  q.from("member_counts", brand);
  return q.integer(sql);
}

// Three paths. The recycle bin lists the last deleted first, with the words matched by plain OR
// and the total from COUNT(*). Live members without words come newest id first, counted from
// member_counts unless a created range needs a real count. Live members with words go through
// search_live. Each path yields only ids, which rows_by_ids then loads in that order.
ListPage list_members(soci::session& sql, Dialect dialect, const BrandScope& brand,
                      const ListQuery& query, std::int64_t now) {
  std::vector<std::int64_t> page_ids;
  ListPage page;
  if (query.trashed) {
    Query ids("SELECT m.id");
    Query count("SELECT COUNT(*)");
    // Both queries get the same conditions, so the total counts exactly the rows the pages are
    // taken from.
    for (auto* q : {&ids, &count}) {
      q->from("members m", brand).where("m.deleted_at IS NOT NULL");
      if (!query.words.empty()) add_any_match(*q, word_matches(query), "m.");
      add_created(*q, query, "m.created_at");
    }
    // id breaks ties between members deleted in the same second, so page boundaries do not shift.
    ids.sql(" ORDER BY m.deleted_at DESC, m.id DESC").page(query.page, query.page_size);
    page_ids = ids_of(ids, sql);
    page.total = count.integer(sql);
  } else if (query.words.empty()) {
    Query ids("SELECT id");
    ids.from("members", brand).where("deleted_at IS NULL");
    add_created(ids, query, "created_at");
    ids.sql(" ORDER BY id DESC").page(query.page, query.page_size);
    page_ids = ids_of(ids, sql);
    if (query.created) {
      Query count("SELECT COUNT(*)");
      count.from("members", brand).where("deleted_at IS NULL");
      add_created(count, query, "created_at");
      page.total = count.integer(sql);
    } else {
      page.total = live_members(sql, brand);
    }
  } else {
    std::tie(page_ids, page.total) = search_live(sql, dialect, brand, query);
  }
  page.rows = rows_by_ids(sql, brand, page_ids, now);
  return page;
}

}  // namespace korva::server::member
