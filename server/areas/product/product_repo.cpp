/*
 * Reads and writes one store's product rows and keeps the search gram index in step with each
 * item's name and barcode. Listing plans the search first, builds the page and count SQL with
 * list_sql, counts, and fetches rows only when the page starts inside the total. Every product
 * read decodes the columns of kProductColumns by position through read_row, so that column list
 * and the indexes in read_row must change together. Writes bind the form through Stored, while
 * update and delete first lock the live row with indexed_text so that the grams they remove are
 * computed from the text actually stored.
 */
#include "areas/product/product_repo.hpp"

#include <nlohmann/json.hpp>

#include "areas/product/product_query.hpp"
#include "areas/product/product_search.hpp"
#include "db/query.hpp"
#include "db/row_reader.hpp"
#include "db/statement_cache.hpp"

namespace korva::server::product {
namespace {

// Images are kept as JSON text. Text that does not parse, or is not an array, gives an empty list,
// and non-string elements are skipped, so ["a.jpg", 3] gives just "a.jpg".
std::vector<std::string> images_from(const std::string& text) {
  std::vector<std::string> out;
  const auto parsed = nlohmann::json::parse(text, nullptr, false);
  if (!parsed.is_array()) return out;
  for (const auto& image : parsed) {
    if (image.is_string()) out.push_back(image.get<std::string>());
  }
  return out;
}

// Each index is the position of a column in kProductColumns. Column 5 is c.name from the LEFT
// JOIN, the only column not taken from products.
ProductRow read_row(const soci::row& raw) {
  const RowReader r(raw);
  ProductRow row;
  row.id = r.integer(0);
  auto& f = row.fields;
  f.type = static_cast<int>(r.integer(1));
  f.name = r.text(2);
  f.bar_code = r.text(3);
  f.category_id = r.optional_integer(4);
  row.category_name = r.text(5);
  f.subtitle = r.text(6);
  f.images = images_from(r.text(7));
  f.unit = r.text(8);
  f.price_cents = r.integer(9);
  f.member_price_cents = r.integer(10);
  f.cost_price_cents = r.integer(11);
  f.original_price_cents = r.integer(12);
  f.remark = r.text(13);
  f.content = r.text(14);
  row.stock = r.integer(15);
  row.stock_warn = r.integer(16);
  f.online = r.flag(17);
  f.integral_switch = r.flag(18);
  f.integral = r.integer(19);
  row.sales_count = r.integer(20);
  row.created_at = r.integer(21);
  row.updated_at = r.integer(22);
  return row;
}

// The stored form of the fields, bound by reference while a statement runs.
struct Stored {
  // With no category, the indicator binds NULL, so the placeholder 0 in `category` never reaches
  // the row. Booleans become 0/1, and the search key is rebuilt from name and barcode on every
  // write, so search_key always follows the stored text.
  explicit Stored(const ProductFields& f)
      : type(f.type),
        category(f.category_id.value_or(0)),
        category_ind(f.category_id ? soci::i_ok : soci::i_null),
        images(nlohmann::json(f.images).dump()),
        online(f.online ? 1 : 0),
        integral_switch(f.integral_switch ? 1 : 0),
        key(search_key(f.name, f.bar_code)) {}
  int type;
  std::int64_t category;
  soci::indicator category_ind;
  std::string images;
  int online;
  int integral_switch;
  std::string key;
};

struct Indexed {
  std::string name;
  std::string bar_code;
};

// The indexed text of a live item, its row locked until the transaction ends, so the grams
// removed are exactly those stored.
std::optional<Indexed> indexed_text(WriteTx& tx, const StoreScope& store, std::int64_t id) {
  // Only live items qualify, so a deleted item gives nullopt. The loop returns on the first row
  // because id picks at most one.
  Query q("SELECT name, bar_code");
  q.from("products", store).where("id = ").value(id).where("deleted_at IS NULL").for_update(tx);
  for (const auto& raw : q.rows(tx.sql())) {
    const RowReader r(raw);
    return Indexed{r.text(0), r.text(1)};
  }
  return std::nullopt;
}

}  // namespace

ProductPage list_products(Database& db, soci::session& sql, const StoreScope& store,
                          const ProductFilter& filter) {
  // The statement cache belongs to this connection, so the list, count and search-planning
  // statements are prepared once per session and then reused.
  auto& queries = db.per_connection<StatementCache>(sql);
  ProductPage page;
  SearchPlan plan;
  // Without words no plan is made, and the default plan is ignored by list_sql.
  if (!filter.words.empty()) {
    plan = plan_search(queries, store, filter.words);
    // A gram absent from the store means no item can match, so the page is returned empty with
    // total 0 and no further query runs.
    if (plan.nothing) return page;
  }
  const auto query = list_sql(store, filter, plan);
  queries.first_row(query.count,
                    [&](const soci::row& raw) { page.total = RowReader(raw).integer(0); });
  // The rows query is skipped when the page starts past the total: with total 25 and page_size 10,
  // page 4 gives 25 <= 30 and returns only the total, while page 3 gives 25 <= 20, which is false,
  // so rows are fetched.
  if (page.total <= (filter.page - 1) * filter.page_size) return page;
  queries.rows(query.rows, [&](const soci::row& raw) { page.rows.push_back(read_row(raw)); });
  return page;
}

// Live items only, joined to their category's name in the same store.
std::optional<ProductRow> find_product(soci::session& sql, const StoreScope& store,
                                       std::int64_t id) {
  Query q(std::string("SELECT ") + kProductColumns);
  q.from("products p", store)
      .join("LEFT JOIN product_categories c ON c.id = p.category_id AND c.store_id = p.store_id")
      .where("p.id = ")
      .value(id)
      .where("p.deleted_at IS NULL");
  for (const auto& raw : q.rows(sql)) return read_row(raw);
  return std::nullopt;
}

// One query per id, with no deleted_at condition, so deleted items are returned too. Rows come
// back in the order of `ids`. An id outside the brand yields nothing, so the result can be shorter
// than `ids`, and a repeated id yields its row twice.
std::vector<ProductRow> products_of_brand(soci::session& sql, const BrandScope& brand,
                                          const std::vector<std::int64_t>& ids) {
  std::vector<ProductRow> out;
  for (const std::int64_t id : ids) {
    // The items of every store of the brand: the store carries the brand.
    Query q(std::string("SELECT ") + kProductColumns);
    q.from("stores s", brand)
        .join("JOIN products p ON p.store_id = s.id")
        .join("LEFT JOIN product_categories c ON c.id = p.category_id AND c.store_id = p.store_id")
        .where("p.id = ")
        .value(id);
    for (const auto& raw : q.rows(sql)) out.push_back(read_row(raw));
  }
  return out;
}

std::int64_t insert_product(soci::session& sql, const StoreScope& store, const ProductFields& f,
                            std::int64_t now) {
  const std::int64_t store_id = store.store_id();
  Stored s(f);
  std::int64_t id = 0;
  // RETURNING id is read into `id`, which the gram rows need, so the grams can only be added after
  // this insert.
  sql << "INSERT INTO products (store_id, type, name, bar_code, category_id, subtitle, images, "
         "unit, price_cents, member_price_cents, cost_price_cents, original_price_cents, remark, "
         "content, online, integral_switch, integral, search_key, created_at, updated_at) VALUES "
         "(:store, :type, :name, :bar_code, :category, :subtitle, :images, :unit, :price, "
         ":member_price, :cost_price, :original_price, :remark, :content, :online, "
         ":integral_switch, :integral, :key, :created, :updated) RETURNING id",
      soci::use(store_id, "store"), soci::use(s.type, "type"), soci::use(f.name, "name"),
      soci::use(f.bar_code, "bar_code"), soci::use(s.category, s.category_ind, "category"),
      soci::use(f.subtitle, "subtitle"), soci::use(s.images, "images"), soci::use(f.unit, "unit"),
      soci::use(f.price_cents, "price"), soci::use(f.member_price_cents, "member_price"),
      soci::use(f.cost_price_cents, "cost_price"),
      soci::use(f.original_price_cents, "original_price"), soci::use(f.remark, "remark"),
      soci::use(f.content, "content"), soci::use(s.online, "online"),
      soci::use(s.integral_switch, "integral_switch"), soci::use(f.integral, "integral"),
      soci::use(s.key, "key"), soci::use(now, "created"), soci::use(now, "updated"), soci::into(id);
  add_grams(sql, store, id, item_grams(f.name, f.bar_code));
  return id;
}

bool update_product(WriteTx& tx, const StoreScope& store, std::int64_t id, const ProductFields& f,
                    std::int64_t now) {
  auto& sql = tx.sql();
  // The old name and barcode are read, and the row locked, before the update overwrites them: they
  // are the only record of which grams to remove.
  const auto before = indexed_text(tx, store, id);
  if (!before) return false;
  const std::int64_t store_id = store.store_id();
  Stored s(f);
  soci::statement update =
      (sql.prepare
           << "UPDATE products SET type = :type, name = :name, bar_code = :bar_code, category_id = "
              ":category, subtitle = :subtitle, images = :images, unit = :unit, price_cents = "
              ":price, member_price_cents = :member_price, cost_price_cents = :cost_price, "
              "original_price_cents = :original_price, remark = :remark, content = :content, "
              "online = :online, integral_switch = :integral_switch, integral = :integral, "
              "search_key = :key, updated_at = :updated "
              "WHERE id = :id AND store_id = :store AND deleted_at IS NULL",
       soci::use(s.type, "type"), soci::use(f.name, "name"), soci::use(f.bar_code, "bar_code"),
       soci::use(s.category, s.category_ind, "category"), soci::use(f.subtitle, "subtitle"),
       soci::use(s.images, "images"), soci::use(f.unit, "unit"), soci::use(f.price_cents, "price"),
       soci::use(f.member_price_cents, "member_price"), soci::use(f.cost_price_cents, "cost_price"),
       soci::use(f.original_price_cents, "original_price"), soci::use(f.remark, "remark"),
       soci::use(f.content, "content"), soci::use(s.online, "online"),
       soci::use(s.integral_switch, "integral_switch"), soci::use(f.integral, "integral"),
       soci::use(s.key, "key"), soci::use(now, "updated"), soci::use(id, "id"),
       soci::use(store_id, "store"));
  update.execute(true);
  // No row changed means the item is not live in this store, and the grams are left untouched.
  if (update.get_affected_rows() == 0) return false;
  // The grams are rewritten only when the indexed text changed. replace_grams then writes just the
  // difference between the old and new lists.
  if (before->name != f.name || before->bar_code != f.bar_code) {
    replace_grams(sql, store, id, item_grams(before->name, before->bar_code),
                  item_grams(f.name, f.bar_code));
  }
  return true;
}

// No deleted_at condition here, so a deleted item still reports its stock.
std::optional<std::int64_t> product_stock(soci::session& sql, const StoreScope& store,
                                          std::int64_t id) {
  Query q("SELECT stock");
  q.from("products", store).where("id = ").value(id);
  for (const auto& raw : q.rows(sql)) return RowReader(raw).integer(0);
  return std::nullopt;
}

// The delete is soft: the row keeps its data with deleted_at and updated_at set to `now`. Its
// grams are removed using the text read under the lock, and only after the mark succeeded.
bool delete_product(WriteTx& tx, const StoreScope& store, std::int64_t id, std::int64_t now) {
  const auto before = indexed_text(tx, store, id);
  if (!before) return false;
  Query mark("UPDATE products SET deleted_at = ");
  mark.value(now).sql(", updated_at = ").value(now);
  mark.where("id = ").value(id).where("store_id = ").value(store.store_id());
  mark.where("deleted_at IS NULL");
  if (mark.execute(tx.sql()) == 0) return false;
  remove_grams(tx.sql(), store, id, item_grams(before->name, before->bar_code));
  return true;
}

// Every item of the store in that category is cleared, deleted ones included. The grams stay as
// they are, because name and barcode do not change.
void clear_category(soci::session& sql, const StoreScope& store, std::int64_t category_id,
                    std::int64_t now) {
  Query q("UPDATE products SET category_id = NULL, updated_at = ");
  q.value(now)
      .where("store_id = ")
      .value(store.store_id())
      .where("category_id = ")
      .value(category_id);
  q.execute(sql);
}

}  // namespace korva::server::product
