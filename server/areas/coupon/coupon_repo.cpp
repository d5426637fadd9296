/*
 * Reads and writes coupon definitions and their chosen items through soci, with every statement
 * limited to one store by StoreScope or a store_id condition. Reads go through kColumns and
 * from_row, whose column positions must stay in step; attach_items then loads the product ids of
 * chosen-scope coupons in one query. Writes take a WriteTx, and insert_coupon and update_coupon
 * both end with write_items, which rewrites the coupon_products rows from the fields. lock_coupon
 * is find with a FOR UPDATE clause, for callers that check counts and then write in the same
 * transaction.
 */
#include "areas/coupon/coupon_repo.hpp"

#include <algorithm>
#include <map>

#include "areas/product/product_grams.hpp"
#include "core/crypto.hpp"
#include "db/query.hpp"
#include "db/row_reader.hpp"

namespace korva::server::coupon {
namespace {

// Column order is positional: from_row reads index 0 as the id through index 19 as the used count.
// The two subqueries count every held coupon of the definition and the ones with status 1.
constexpr const char* kColumns =
    "SELECT c.id, c.name, c.type, c.value, c.min_amount_cents, c.max_discount_cents, "
    "c.scope_type, c.valid_type, c.valid_days, c.start_at, c.end_at, c.per_limit, "
    "c.total_count, c.issued_count, c.status, c.remark, c.claim_token, c.created_at, "
    "(SELECT COUNT(*) FROM member_coupons h WHERE h.coupon_id = c.id), "
    "(SELECT COUNT(*) FROM member_coupons h WHERE h.coupon_id = c.id AND h.status = 1)";

// optional_integer keeps NULL start and end times as nullopt. product_ids are left empty here and
// filled later by attach_items.
CouponRow from_row(const soci::row& raw) {
  const RowReader r(raw);
  CouponRow row;
  row.id = r.integer(0);
  auto& f = row.fields;
  f.name = r.text(1);
  f.type = static_cast<int>(r.integer(2));
  f.value = r.integer(3);
  f.min_amount_cents = r.integer(4);
  f.max_discount_cents = r.integer(5);
  f.scope_type = static_cast<int>(r.integer(6));
  f.valid_type = static_cast<int>(r.integer(7));
  f.valid_days = r.integer(8);
  f.start_at = r.optional_integer(9);
  f.end_at = r.optional_integer(10);
  f.per_limit = r.integer(11);
  f.total_count = r.integer(12);
  row.issued_count = r.integer(13);
  f.status = static_cast<int>(r.integer(14));
  f.remark = r.text(15);
  row.claim_token = r.text(16);
  row.created_at = r.integer(17);
  row.received_count = r.integer(18);
  row.used_count = r.integer(19);
  return row;
}

// The count query and the page query in list_coupons both use this, so the total and the rows
// always match the same filter.
void add_where(Query& q, const CouponFilter& filter) {
  if (filter.type) q.where("c.type = ").value(std::int64_t{*filter.type});
  if (filter.status) q.where("c.status = ").value(std::int64_t{*filter.status});
  // A store has a few dozen coupons: a pattern over their names is enough.
  if (!filter.keyword.empty()) {
    // The match runs against name_key, which insert_coupon fills with product::fold_case of the
    // name. ESCAPE '!' declares the escape character for the pattern.
    q.where("c.name_key LIKE ").value(product::like_pattern(filter.keyword)).sql(" ESCAPE '!'");
  }
}

// Only chosen-scope coupons are looked up, in a single IN query, and a coupon with no item rows
// keeps an empty list. Each list is moved, because every row has its own id.
void attach_items(soci::session& sql, std::vector<CouponRow>& rows) {
  std::vector<std::int64_t> ids;
  for (const auto& row : rows) {
    if (row.fields.scope_type == kChosenItems) ids.push_back(row.id);
  }
  auto items = coupon_items(sql, ids);
  for (auto& row : rows) {
    if (const auto it = items.find(row.id); it != items.end()) {
      row.fields.product_ids = std::move(it->second);
    }
  }
}

// The store scope goes into the FROM clause, so an id belonging to another store finds nothing.
// When `lock` is given, the row is selected for update inside that transaction.
std::optional<CouponRow> find(soci::session& sql, const StoreScope& store, std::int64_t id,
                              const WriteTx* lock) {
  Query q(kColumns);
  q.from("coupons c", store).where("c.id = ").value(id);
  if (lock) q.for_update(*lock);
  std::vector<CouponRow> rows;
  for (const auto& raw : q.rows(sql)) rows.push_back(from_row(raw));
  if (rows.empty()) return std::nullopt;
  attach_items(sql, rows);
  return std::move(rows.front());
}

void write_items(WriteTx& tx, std::int64_t coupon_id, const CouponFields& f) {
  // The coupon was found in the caller's store: its items are replaced.
  long long id = coupon_id;
  // Old rows are removed for every scope, so switching a coupon to all items leaves no item rows
  // behind.
  tx.sql() << "DELETE FROM coupon_products WHERE coupon_id = :c", soci::use(id, "c");
  if (f.scope_type != kChosenItems) return;
  long long product = 0;
  // soci binds id and product by reference, so one prepared insert runs once per product, with
  // `product` updated before each execute.
  soci::statement insert =
      (tx.sql().prepare << "INSERT INTO coupon_products (coupon_id, product_id) VALUES (:c, :p)",
       soci::use(id, "c"), soci::use(product, "p"));
  for (const auto item : f.product_ids) {
    product = item;
    insert.execute(true);
  }
}

}  // namespace

// Returns a map from coupon id to its product ids, ascending because of the ORDER BY. An empty
// input returns without running a query, and coupons with no rows are absent from the map.
std::map<std::int64_t, std::vector<std::int64_t>> coupon_items(
    soci::session& sql, const std::vector<std::int64_t>& coupon_ids) {
  std::map<std::int64_t, std::vector<std::int64_t>> out;
  if (coupon_ids.empty()) return out;
  // The callers found the coupons with their scope: the items are those coupons' store's.
  Query q("SELECT coupon_id, product_id");
  // from_unscoped adds no store condition here.
  q.from_unscoped("coupon_products");
  q.where("coupon_id IN (").values(coupon_ids).sql(") ORDER BY coupon_id, product_id");
  for (const auto& raw : q.rows(sql)) {
    const RowReader r(raw);
    out[r.integer(0)].push_back(r.integer(1));
  }
  return out;
}

CouponPage list_coupons(soci::session& sql, const StoreScope& store, const CouponFilter& filter) {
  CouponPage page;
  Query count("SELECT COUNT(*)");
  count.from("coupons c", store);
  add_where(count, filter);
  // The total counts every match, not just the rows on the requested page.
  page.total = count.integer(sql);
  // Skips the row query when the page starts past the total. With 25 matches and page_size 10,
  // page 4 starts after row 30, so it returns only the total.
  if (page.total <= (filter.page - 1) * filter.page_size) return page;
  Query q(kColumns);
  q.from("coupons c", store);
  add_where(q, filter);
  // Ordering by id descending gives the newest coupons first.
  q.sql(" ORDER BY c.id DESC").page(filter.page, filter.page_size);
  for (const auto& raw : q.rows(sql)) page.rows.push_back(from_row(raw));
  attach_items(sql, page.rows);
  return page;
}

std::optional<CouponRow> find_coupon(soci::session& sql, const StoreScope& store, std::int64_t id) {
  return find(sql, store, id, nullptr);
}

std::optional<CouponRow> lock_coupon(WriteTx& tx, const StoreScope& store, std::int64_t id) {
  return find(tx.sql(), store, id, &tx);
}

std::int64_t insert_coupon(WriteTx& tx, const StoreScope& store, const CouponFields& f,
                           std::int64_t now) {
  // Values are copied into long long and int locals because soci binds by reference to those
  // types. The optional times bind with an indicator, so nullopt writes NULL and the 0 placeholder
  // is never stored.
  long long id = 0;
  const long long store_id = store.store_id();
  const int type = f.type;
  const long long value = f.value;
  const long long min_amount = f.min_amount_cents;
  const long long max_discount = f.max_discount_cents;
  const int scope = f.scope_type;
  const int valid_type = f.valid_type;
  const long long valid_days = f.valid_days;
  long long start = f.start_at.value_or(0);
  soci::indicator start_ind = f.start_at ? soci::i_ok : soci::i_null;
  long long end = f.end_at.value_or(0);
  soci::indicator end_ind = f.end_at ? soci::i_ok : soci::i_null;
  const long long per_limit = f.per_limit;
  const long long total = f.total_count;
  const int status = f.status;
  const long long at = now;
  // name_key is the folded name that the keyword filter searches.
  const auto name_key = product::fold_case(f.name);
  // Each new coupon gets a fresh claim_token from random_token.
  const auto token = random_token();
  // RETURNING id fills `id`, which write_items needs. created_at and updated_at both take `now`.
  tx.sql() << "INSERT INTO coupons (store_id, name, name_key, type, value, min_amount_cents, "
              "max_discount_cents, scope_type, valid_type, valid_days, start_at, end_at, "
              "per_limit, total_count, status, remark, claim_token, created_at, updated_at) "
              "VALUES (:store, :name, :key, :type, :value, :min, :max, :scope, :vt, :vd, :start, "
              ":end, :per, :total, :status, :remark, :token, :created, :updated) RETURNING id",
      soci::use(store_id, "store"), soci::use(f.name, "name"), soci::use(name_key, "key"),
      soci::use(type, "type"), soci::use(value, "value"), soci::use(min_amount, "min"),
      soci::use(max_discount, "max"), soci::use(scope, "scope"), soci::use(valid_type, "vt"),
      soci::use(valid_days, "vd"), soci::use(start, start_ind, "start"),
      soci::use(end, end_ind, "end"), soci::use(per_limit, "per"), soci::use(total, "total"),
      soci::use(status, "status"), soci::use(f.remark, "remark"), soci::use(token, "token"),
      soci::use(at, "created"), soci::use(at, "updated"), soci::into(id);
  // Items are written in the same transaction, once the new id is known.
  write_items(tx, id, f);
  return id;
}

void update_coupon(WriteTx& tx, const StoreScope& store, std::int64_t id, const CouponFields& f,
                   std::int64_t now) {
  const long long coupon_id = id;
  const long long store_id = store.store_id();
  const long long max_discount = f.max_discount_cents;
  const int scope = f.scope_type;
  const int valid_type = f.valid_type;
  const long long valid_days = f.valid_days;
  long long start = f.start_at.value_or(0);
  soci::indicator start_ind = f.start_at ? soci::i_ok : soci::i_null;
  long long end = f.end_at.value_or(0);
  soci::indicator end_ind = f.end_at ? soci::i_ok : soci::i_null;
  const long long per_limit = f.per_limit;
  const long long total = f.total_count;
  const int status = f.status;
  const long long at = now;
  // Name, type, value and min_amount_cents are not in the SET list, so they keep the values
  // written at creation. The store_id condition keeps the update inside the caller's store.
  tx.sql() << "UPDATE coupons SET max_discount_cents = :max, scope_type = :scope, "
              "valid_type = :vt, valid_days = :vd, start_at = :start, end_at = :end, "
              "per_limit = :per, total_count = :total, status = :status, remark = :remark, "
              "updated_at = :updated WHERE id = :id AND store_id = :store",
      soci::use(max_discount, "max"), soci::use(scope, "scope"), soci::use(valid_type, "vt"),
      soci::use(valid_days, "vd"), soci::use(start, start_ind, "start"),
      soci::use(end, end_ind, "end"), soci::use(per_limit, "per"), soci::use(total, "total"),
      soci::use(status, "status"), soci::use(f.remark, "remark"), soci::use(at, "updated"),
      soci::use(coupon_id, "id"), soci::use(store_id, "store");
  // The item rows are replaced even when the scope is unchanged.
  write_items(tx, id, f);
}

bool set_status(WriteTx& tx, const StoreScope& store, std::int64_t id, int status,
                std::int64_t now) {
  Query q("UPDATE coupons SET status = ");
  q.value(std::int64_t{status}).sql(", updated_at = ").value(now);
  q.sql(" WHERE id = ").value(id).sql(" AND store_id = ").value(store.store_id());
  // Returns true only when a row of this store changed; an unknown id or another store's id gives
  // false.
  return q.execute(tx.sql()) > 0;
}

bool delete_coupon(WriteTx& tx, const StoreScope& store, std::int64_t id) {
  const long long coupon_id = id;
  const long long store_id = store.store_id();
  long long found = 0;
  // This count decides the return value: false only when the coupon is not in the store.
  tx.sql() << "SELECT COUNT(*) FROM coupons WHERE id = :id AND store_id = :store",
      soci::use(coupon_id, "id"), soci::use(store_id, "store"), soci::into(found);
  if (found == 0) return false;
  tx.sql() << "DELETE FROM coupon_products WHERE coupon_id = :id", soci::use(coupon_id, "id");
  // The row is deleted only while issued_count is 0 and no member holds one of these coupons. The
  // same id is bound a second time, as id2, for the subquery.
  tx.sql() << "DELETE FROM coupons WHERE id = :id AND store_id = :store AND issued_count = 0 AND "
              "NOT EXISTS (SELECT 1 FROM member_coupons h WHERE h.coupon_id = :id2)",
      soci::use(coupon_id, "id"), soci::use(store_id, "store"), soci::use(coupon_id, "id2");
  return true;
}

// Drops deleted products, products of other stores and unknown ids, and returns the rest sorted
// ascending, the same order as a form's product_ids. A duplicated input id appears once, because
// each product row is returned once.
std::vector<std::int64_t> live_items(soci::session& sql, const StoreScope& store,
                                     const std::vector<std::int64_t>& ids) {
  std::vector<std::int64_t> out;
  // An empty input returns without running a query, which also avoids an empty IN list.
  if (ids.empty()) return out;
  Query q("SELECT p.id");
  q.from("products p", store).where("p.deleted_at IS NULL").where("p.id IN (").values(ids).sql(")");
  for (const auto& raw : q.rows(sql)) out.push_back(RowReader(raw).integer(0));
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace korva::server::coupon
