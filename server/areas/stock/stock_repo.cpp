#include "areas/stock/stock_repo.hpp"

#include <algorithm>

#include "areas/product/product_query.hpp"
#include "areas/product/product_repo.hpp"
#include "areas/product/product_search.hpp"
#include "core/api_error.hpp"
#include "db/query.hpp"
#include "db/row_reader.hpp"
#include "db/statement_cache.hpp"

namespace korva::server::stock {
namespace {

// A LIKE pattern matching `words` anywhere, with '!' as the escape character.
std::string contains_pattern(std::string_view words) {
  std::string out = "%";
  for (const char c : words) {
    if (c == '%' || c == '_' || c == '!') out += '!';
    out += c;
  }
  out += '%';
  return out;
}

DocumentRow read_document(const soci::row& raw) {
  const RowReader r(raw);
  return {.id = r.integer(0),
          .order_no = r.text(1),
          .direction = r.text(2),
          .sub_type = r.text(3),
          .occurred_at = r.integer(4),
          .operator_name = r.text(5),
          .remark = r.text(6),
          .created_at = r.integer(7)};
}

constexpr const char* kDocumentColumns =
    "d.id, d.order_no, d.direction, d.sub_type, d.occurred_at, d.operator_name, d.remark, "
    "d.created_at";

// The items' movement counts that a journal filter selects (the ledger keeps them per item).
std::string_view moves_of(const std::string& direction) {
  if (direction == "in") return "p.stock_moves_in";
  if (direction == "out") return "p.stock_moves_out";
  return "p.stock_moves_in + p.stock_moves_out";
}

}  // namespace

Page<DocumentRow> list_documents(Database& db, soci::session& sql, const StoreScope& store,
                                 const DocumentFilter& filter) {
  auto& queries = db.per_connection<StatementCache>(sql);
  const auto filtered = [&](Query& q) {
    q.from("stock_documents d", store);
    if (!filter.direction.empty()) q.where("d.direction = ").value(filter.direction);
    if (!filter.keyword.empty()) {
      q.where("d.order_no LIKE ").value(contains_pattern(filter.keyword)).sql(" ESCAPE '!'");
    }
  };

  Page<DocumentRow> page;
  Query count("SELECT COUNT(*)");
  filtered(count);
  queries.first_row(count, [&](const soci::row& raw) { page.total = RowReader(raw).integer(0); });
  if (page.total <= (filter.page - 1) * filter.page_size) return page;

  Query rows(std::string("SELECT ") + kDocumentColumns);
  filtered(rows);
  rows.sql(" ORDER BY d.id DESC").page(filter.page, filter.page_size);
  queries.rows(rows, [&](const soci::row& raw) { page.rows.push_back(read_document(raw)); });
  return page;
}

std::optional<DocumentRow> find_document(soci::session& sql, const StoreScope& store,
                                         std::int64_t id) {
  const long long store_id = store.store_id();
  const long long document_id = id;
  soci::row raw;
  sql << std::string("SELECT ") + kDocumentColumns +
             " FROM stock_documents d WHERE d.id = :id AND d.store_id = :s",
      soci::use(document_id, "id"), soci::use(store_id, "s"), soci::into(raw);
  if (!sql.got_data()) return std::nullopt;
  return read_document(raw);
}

std::vector<DocumentLineRow> document_lines(soci::session& sql, const StoreScope& store,
                                            std::int64_t document_id) {
  const long long store_id = store.store_id();
  const long long id = document_id;
  std::vector<DocumentLineRow> out;
  soci::rowset<soci::row> rows =
      (sql.prepare << "SELECT m.product_id, p.name, m.quantity, m.price_cents, m.stock_after "
                      "FROM stock_movements m JOIN products p ON p.id = m.product_id WHERE "
                      "m.document_id = :d AND m.store_id = :s ORDER BY m.id",
       soci::use(id, "d"), soci::use(store_id, "s"));
  for (const auto& raw : rows) {
    const RowReader r(raw);
    out.push_back({.product_id = r.integer(0),
                   .name = r.text(1),
                   .quantity = r.integer(2),
                   .price_cents = r.integer(3),
                   .stock_after = r.integer(4)});
  }
  return out;
}

Page<MovementRow> list_movements(Database& db, soci::session& sql, const StoreScope& store,
                                 const HistoryFilter& filter) {
  auto& queries = db.per_connection<StatementCache>(sql);
  Page<MovementRow> page;
  product::SearchPlan plan;
  const bool by_words = !filter.product_id && !filter.words.empty();
  if (by_words) {
    plan = product::plan_search(queries, store, filter.words);
    if (plan.nothing) return page;
  }
  const auto matching = [&](Query& ids) { product::matching_ids(ids, store, filter.words, plan); };

  // The count comes from the items' movement counts: one row per item, not per movement,
  // summed straight over the matching items, each looked up once (a search whose one gram
  // decides walks its posting list, checking nothing else of the item). The whole store's
  // total reads the narrow products_stock_moves index on SQLite.
  Query count;
  if (by_words) {
    count = product::sum_over_matches(db.dialect(), store, filter.words, plan,
                                      moves_of(filter.direction));
  } else {
    count.sql("SELECT COALESCE(SUM(").sql(moves_of(filter.direction)).sql("), 0)");
    count.from("products p", store);
    if (filter.product_id) count.where("p.id = ").value(*filter.product_id);
  }
  queries.first_row(count, [&](const soci::row& raw) { page.total = RowReader(raw).integer(0); });
  if (page.total <= (filter.page - 1) * filter.page_size) return page;

  Query rows(
      "SELECT m.id, d.order_no, m.direction, m.sub_type, m.occurred_at, m.operator_name, "
      "m.quantity, m.price_cents, m.stock_after, m.remark, m.product_id, p.name");
  rows.from("stock_movements m", store)
      .join(
          "JOIN stock_documents d ON d.id = m.document_id JOIN products p ON p.id = m.product_id");
  // "id + 0" is no column: the planner cannot walk the store's id index for the order.
  // Few matches: their ids from the products' movements (an index holding product, direction
  // and id, so no row is fetched), sorted. Many: newest first along the store's journal, which
  // meets a page of matches after about page × all movements ÷ matches rows (a rare word read
  // that way walks the whole journal).
  if (by_words && page.total <= filter.sorted_up_to) {
    rows.where("m.id IN ").sub([&](Query& ids) {
      ids.sql("SELECT n.id")
          .from("stock_movements n", store)
          .where("n.product_id IN ")
          .sub(matching);
      if (!filter.direction.empty()) ids.where("n.direction = ").value(filter.direction);
      ids.sql(" ORDER BY n.id + 0 DESC").page(filter.page, filter.page_size);
    });
    rows.sql(" ORDER BY m.id + 0 DESC");
  } else {
    if (filter.product_id) {
      rows.where("m.product_id = ").value(*filter.product_id);
    } else if (by_words) {
      // Asked movement by movement: a list of many products is never built.
      rows.where("EXISTS ").sub([&](Query& ids) {
        matching(ids);
        ids.where("p.id = m.product_id");
      });
    }
    if (!filter.direction.empty()) rows.where("m.direction = ").value(filter.direction);
    rows.sql(" ORDER BY m.id DESC").page(filter.page, filter.page_size);
  }
  queries.rows(rows, [&](const soci::row& raw) {
    const RowReader r(raw);
    page.rows.push_back({.id = r.integer(0),
                         .order_no = r.text(1),
                         .direction = r.text(2),
                         .sub_type = r.text(3),
                         .occurred_at = r.integer(4),
                         .operator_name = r.text(5),
                         .quantity = r.integer(6),
                         .price_cents = r.integer(7),
                         .stock_after = r.integer(8),
                         .remark = r.text(9),
                         .product_id = r.integer(10),
                         .product_name = r.text(11)});
  });
  return page;
}

void check_stock_products(soci::session& sql, const StoreScope& store,
                          const std::vector<std::int64_t>& ids) {
  auto sorted = ids;
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  const long long store_id = store.store_id();
  long long id = 0;
  long long type = 0;
  std::string name;
  soci::statement read =
      (sql.prepare << "SELECT type, name FROM products WHERE id = :id AND store_id = :s AND "
                      "deleted_at IS NULL",
       soci::use(id, "id"), soci::use(store_id, "s"), soci::into(type), soci::into(name));
  for (const auto product_id : sorted) {
    // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores): soci-bound, read by execute()
    id = product_id;
    if (!read.execute(true)) throw not_found("商品不存在");
    if (type != product::kTypeProduct) throw refused("服务项目不记库存：" + name);
  }
}

}  // namespace korva::server::stock
