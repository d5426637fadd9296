/*
 * Reads and writes card products in SQL, with every query limited to one store. list_cards and
 * find_card share one column list, one FROM clause and one row reader. list_cards counts the
 * matching rows first and skips the page query when the page lies past the end. Both then fill in
 * items with a second query over card_items, where a card's items are separate rows ordered by
 * `position`. insert_card writes the card and then its items, and delete_card only stamps
 * deleted_at, leaving the row in place.
 */
#include "areas/card/card_repo.hpp"

#include <map>

#include "areas/product/product_grams.hpp"
#include "db/query.hpp"
#include "db/row_reader.hpp"

namespace korva::server::card {
namespace {

// The card columns and its sales; a grade deleted since reads as none.
constexpr const char* kColumns =
    "SELECT c.id, c.type, c.name, c.price_cents, c.products_count, c.charge_cents, "
    "c.gift_cents, g.id, c.valid_type, c.valid_days, c.remark, c.sort, c.created_at, "
    "(SELECT COUNT(*) FROM member_cards h WHERE h.card_id = c.id)";

// The store's cards with their grade (of the brand).
void add_from(Query& q, const StoreScope& store) {
  // The grade is joined only when it belongs to the store's brand, so a grade of another brand
  // also reads as none. The clause ends in "= " and the next line binds the brand id.
  q.from("cards c", store).join("LEFT JOIN member_grades g ON g.id = c.grade_id AND g.brand_id = ");
  q.value(store.brand_id());
}

// Column indices follow the order of kColumns exactly; a change there must be mirrored here.
CardRow from_row(const soci::row& raw) {
  const RowReader r(raw);
  CardRow row;
  row.id = r.integer(0);
  auto& f = row.fields;
  f.type = static_cast<int>(r.integer(1));
  f.name = r.text(2);
  f.price_cents = r.integer(3);
  f.products_count = r.integer(4);
  f.charge_cents = r.integer(5);
  f.gift_cents = r.integer(6);
  // Index 7 is g.id from the join, not c.grade_id, so a grade that the join does not find reads as
  // nullopt.
  f.grade_id = r.optional_integer(7);
  f.valid_type = static_cast<int>(r.integer(8));
  f.valid_days = r.integer(9);
  f.remark = r.text(10);
  f.sort = r.integer(11);
  row.created_at = r.integer(12);
  row.sales_count = r.integer(13);
  return row;
}

// The live cards of the store, with the filter's conditions.
void add_where(Query& q, const CardFilter& filter) {
  // Deleted card products are excluded from both the count and the page query, so the total
  // matches the rows that can be paged.
  q.where("c.deleted_at IS NULL");
  if (filter.type) q.where("c.type = ").value(std::int64_t{*filter.type});
  // A store has a few dozen card products: a pattern over their names is enough.
  if (!filter.keywords.empty()) {
    // like_pattern's escapes use '!', as the ESCAPE clause declares. The pattern is matched
    // against name_key, the case-folded name that insert_card writes, not against the name itself.
    q.where("c.name_key LIKE ").value(product::like_pattern(filter.keywords)).sql(" ESCAPE '!'");
  }
}

// Fills in the items of `rows`, in their order.
void attach_items(soci::session& sql, std::vector<CardRow>& rows) {
  std::vector<std::int64_t> ids;
  std::map<std::int64_t, CardRow*> by_id;
  for (auto& row : rows) {
    // Stored-value cards have no items and are left out of the IN list; when every row is
    // stored-value, no query runs.
    if (row.fields.type == kStored) continue;
    ids.push_back(row.id);
    // The pointers into `rows` stay valid because the vector is not resized while items are
    // attached.
    by_id[row.id] = &row;
  }
  if (ids.empty()) return;
  // The cards were found in the store: their items are the store's.
  Query q("SELECT i.card_id, i.product_id, p.name, i.number, i.number_type");
  q.from_unscoped("card_items i").join("JOIN products p ON p.id = i.product_id");
  // Ordering by card and then by position returns each card's items in the order insert_card
  // numbered them, starting from 0.
  q.where("i.card_id IN (").values(ids).sql(") ORDER BY i.card_id, i.position");
  for (const auto& raw : q.rows(sql)) {
    const RowReader r(raw);
    // Every card_id returned is in the IN list, which holds only keys already in by_id, so the
    // lookup finds a row pointer.
    by_id[r.integer(0)]->fields.items.push_back({.product_id = r.integer(1),
                                                 .name = r.text(2),
                                                 .number = r.integer(3),
                                                 .number_type = static_cast<int>(r.integer(4))});
  }
}

}  // namespace

CardPage list_cards(soci::session& sql, const StoreScope& store, const CardFilter& filter) {
  CardPage page;
  Query count("SELECT COUNT(*)");
  count.from("cards c", store);
  add_where(count, filter);
  page.total = count.integer(sql);
  // When the requested page starts past the last row, the page query is skipped and rows stay
  // empty. For example, with total 25, page 4 and size 10, 25 <= 30, so nothing is fetched while
  // total still reports 25.
  if (page.total <= (filter.page - 1) * filter.page_size) return page;

  Query q(kColumns);
  add_from(q, store);
  add_where(q, filter);
  // Smaller sort values come first, and ties are broken by the highest id, so the newest card
  // comes first.
  q.sql(" ORDER BY c.sort, c.id DESC").page(filter.page, filter.page_size);
  for (const auto& raw : q.rows(sql)) page.rows.push_back(from_row(raw));
  attach_items(sql, page.rows);
  return page;
}

std::optional<CardRow> find_card(soci::session& sql, const StoreScope& store, std::int64_t id) {
  Query q(kColumns);
  add_from(q, store);
  q.where("c.id = ").value(id).where("c.deleted_at IS NULL");
  std::vector<CardRow> rows;
  for (const auto& raw : q.rows(sql)) rows.push_back(from_row(raw));
  // An empty result means there is no live card of that id in this store.
  if (rows.empty()) return std::nullopt;
  attach_items(sql, rows);
  return std::move(rows.front());
}

std::optional<std::string> live_item_name(soci::session& sql, const StoreScope& store,
                                          std::int64_t product_id) {
  std::string name;
  soci::indicator ind = soci::i_null;
  const long long id = product_id;
  const long long store_id = store.store_id();
  sql << "SELECT name FROM products WHERE id = :id AND store_id = :s AND deleted_at IS NULL",
      soci::use(id), soci::use(store_id), soci::into(name, ind);
  // got_data is false when no live product of this store has the id; the indicator covers a NULL
  // name.
  if (!sql.got_data() || ind == soci::i_null) return std::nullopt;
  return name;
}

std::int64_t insert_card(soci::session& sql, const StoreScope& store, const CardFields& f,
                         std::int64_t now) {
  long long id = 0;
  const long long store_id = store.store_id();
  const int type = f.type;
  const long long price = f.price_cents;
  const long long products_count = f.products_count;
  const long long charge = f.charge_cents;
  const long long gift = f.gift_cents;
  // grade stays 0 when no grade is chosen, but its indicator binds NULL, so the column never
  // receives a zero id.
  long long grade = f.grade_id.value_or(0);
  soci::indicator grade_ind = f.grade_id ? soci::i_ok : soci::i_null;
  const int valid_type = f.valid_type;
  const long long valid_days = f.valid_days;
  const long long sort = f.sort;
  const long long at = now;
  // name_key holds the case-folded name that list_cards matches keywords against.
  const std::string name_key = product::fold_case(f.name);
  sql << "INSERT INTO cards (store_id, type, name, name_key, price_cents, products_count, "
         "charge_cents, "
         "gift_cents, grade_id, valid_type, valid_days, remark, sort, created_at, updated_at) "
         "VALUES (:s, :t, :n, :k, :p, :pc, :c, :g, :gr, :vt, :vd, :r, :so, :ca, :ua) RETURNING id",
      soci::use(store_id), soci::use(type), soci::use(f.name), soci::use(name_key),
      soci::use(price), soci::use(products_count), soci::use(charge), soci::use(gift),
      soci::use(grade, grade_ind), soci::use(valid_type), soci::use(valid_days),
      soci::use(f.remark), soci::use(sort), soci::use(at), soci::use(at), soci::into(id);

  int position = 0;
  long long product_id = 0;
  long long number = 0;
  int number_type = kCounted;
  // The statement is prepared once and bound to the locals above, so each execute inserts whatever
  // values were assigned just before it.
  soci::statement item =
      (sql.prepare << "INSERT INTO card_items (card_id, position, product_id, number, "
                      "number_type) VALUES (:c, :pos, :p, :n, :nt)",
       soci::use(id), soci::use(position), soci::use(product_id), soci::use(number),
       soci::use(number_type));
  for (const auto& entry : f.items) {
    product_id = entry.product_id;
    number = entry.number;
    number_type = entry.number_type;
    item.execute(true);
    // Positions count from 0 in the order of f.items, which attach_items relies on to return the
    // items in the same order.
    ++position;
  }
  return id;
}

bool delete_card(soci::session& sql, const StoreScope& store, std::int64_t id, std::int64_t now) {
  const long long card_id = id;
  const long long store_id = store.store_id();
  const long long at = now;
  soci::statement st =
      (sql.prepare << "UPDATE cards SET deleted_at = :d, updated_at = :u WHERE id = :id AND "
                      "store_id = :s AND deleted_at IS NULL",
       soci::use(at), soci::use(at), soci::use(card_id), soci::use(store_id));
  st.execute(true);
  // The WHERE clause matches only a live card of this store, so an unknown, foreign or already
  // deleted id changes no row and yields false.
  return st.get_affected_rows() > 0;
}

}  // namespace korva::server::card
