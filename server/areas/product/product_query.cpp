#include "areas/product/product_query.hpp"

namespace korva::server::product {
namespace {

bool other_filters(const ProductFilter& filter) {
  return filter.type || filter.category_id != kAllCategories || filter.only_integral;
}

// FROM and WHERE, shared by the page and the count.
void from_where(Query& q, const StoreScope& store, const ProductFilter& filter,
                const SearchPlan& plan, bool with_category) {
  const bool by_grams = !filter.words.empty() && !plan.grams.empty();
  if (by_grams) {
    // The driving posting list is read in product id order, newest first, so the page needs
    // no sort and stops after its last row.
    q.from("product_search_grams g", store).join("CROSS JOIN products p");
  } else {
    q.from("products p", store);
  }
  if (with_category) {
    q.join("LEFT JOIN product_categories c ON c.id = p.category_id AND c.store_id = p.store_id");
  }
  if (by_grams) q.where("p.store_id = ").value(store.store_id());
  // Grams are kept for live items only: a gram that decides the match alone needs no other
  // condition on the item.
  if (!(by_grams && plan.exact)) q.where("p.deleted_at IS NULL");
  if (by_grams) {
    q.where("g.gram = ").value(plan.grams.front()).where("p.id = g.product_id");
    for (std::size_t i = 1; i < plan.grams.size(); ++i) {
      const std::string h = "h" + std::to_string(i);
      q.where("EXISTS ").sub([&](Query& s) {
        s.sql("SELECT 1")
            .from("product_search_grams " + h, store)
            .where(h + ".gram = ")
            .value(plan.grams[i])
            .where(h + ".product_id = g.product_id");
      });
    }
  }
  if (filter.type) q.where("p.type = ").value(std::int64_t{*filter.type});
  if (filter.category_id == kUncategorised) {
    q.where("p.category_id IS NULL");
  } else if (filter.category_id != kAllCategories) {
    q.where("p.category_id = ").value(filter.category_id);
  }
  if (filter.only_integral) q.where("p.integral_switch = 1");
  if (!filter.words.empty() && !(by_grams && plan.exact)) {
    q.where("p.search_key LIKE ").value(plan.pattern).sql(" ESCAPE '!'");
  }
}

}  // namespace

const char* const kProductColumns =
    "p.id, p.type, p.name, p.bar_code, p.category_id, c.name, p.subtitle, p.images, p.unit, "
    "p.price_cents, "
    "p.member_price_cents, p.cost_price_cents, p.original_price_cents, p.remark, p.content, "
    "p.stock, "
    "p.stock_warn, p.online, p.integral_switch, p.integral, p.sales_count, p.created_at, "
    "p.updated_at";

ListSql list_sql(const StoreScope& store, const ProductFilter& filter, const SearchPlan& plan) {
  const bool by_grams = !filter.words.empty() && !plan.grams.empty();
  Query rows(std::string("SELECT ") + kProductColumns);
  from_where(rows, store, filter, plan, true);
  rows.sql(by_grams ? " ORDER BY g.product_id DESC" : " ORDER BY p.id DESC");
  rows.page(filter.page, filter.page_size);

  Query count("SELECT COUNT(*)");
  if (by_grams && plan.exact && plan.grams.size() == 1 && !other_filters(filter)) {
    // The posting list is the answer: grams exist only for live items of the store.
    count.from("product_search_grams g", store).where("g.gram = ").value(plan.grams.front());
  } else {
    from_where(count, store, filter, plan, false);
  }
  return {std::move(rows), std::move(count)};
}

void matching_ids(Query& ids, const StoreScope& store, std::string_view words,
                  const SearchPlan& plan) {
  ProductFilter filter;
  filter.words = std::string(words);
  ids.sql("SELECT p.id");
  from_where(ids, store, filter, plan, false);
}

Query sum_over_matches(Dialect dialect, const StoreScope& store, std::string_view words,
                       const SearchPlan& plan, std::string_view per_item) {
  Query sum("SELECT COALESCE(SUM(");
  if (dialect == Dialect::kPostgres && plan.exact && !plan.grams.empty()) {
    // Item by item along the posting list: a probe of each item by id. As a join, PostgreSQL
    // hashes the list and scans every item of the store even when the list is short (3 ms
    // against 44 for 1 700 matches, 55 against 109 for 37 000). SQLite joins item by item
    // anyway, and a little faster than through a subquery.
    sum.sub([&](Query& item) {
         item.sql("SELECT ").sql(per_item).from("products p", store).where("p.id = g.product_id");
       })
        .sql("), 0)")
        .from("product_search_grams g", store)
        .where("g.gram = ")
        .value(plan.grams.front());
    return sum;
  }
  ProductFilter filter;
  filter.words = std::string(words);
  sum.sql(per_item).sql("), 0)");
  from_where(sum, store, filter, plan, false);
  return sum;
}

Query capped_counts_sql(const StoreScope& store, const std::vector<std::int64_t>& grams,
                        std::int64_t cap) {
  Query q("SELECT ");
  for (std::size_t i = 0; i < grams.size(); ++i) {
    if (i > 0) q.sql(", ");
    q.sub([&](Query& counted) {
      counted.sql("SELECT COUNT(*) FROM ")
          .sub([&](Query& capped) {
            capped.sql("SELECT 1")
                .from("product_search_grams", store)
                .where("gram = ")
                .value(grams[i])
                .sql(" LIMIT ")
                .value(cap);
          })
          .sql(" c" + std::to_string(i));
    });
  }
  return q;
}

}  // namespace korva::server::product
