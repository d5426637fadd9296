#include "areas/product/product_query.hpp"

namespace korva::server::product {
namespace {

class Builder {
 public:
  explicit Builder(std::size_t first_param = 0) : first_param_(first_param) {}
  Builder& text(std::string_view part) {
    out_.text += part;
    return *this;
  }
  Builder& value(SqlValue v) {
    out_.text += ':';
    out_.text += 'p';
    out_.text += std::to_string(first_param_ + out_.params.size());
    out_.params.push_back(std::move(v));
    return *this;
  }
  SqlText take() { return std::move(out_); }

 private:
  std::size_t first_param_;
  SqlText out_;
};

bool other_filters(const ProductFilter& filter) {
  return filter.type || filter.category_id != kAllCategories || filter.only_integral;
}

// FROM and WHERE, shared by the page and the count.
void from_where(Builder& b, const StoreScope& store, const ProductFilter& filter,
                const SearchPlan& plan, bool with_category) {
  const std::int64_t store_id = store.store_id();
  const bool by_grams = !filter.words.empty() && !plan.grams.empty();
  if (by_grams) {
    // The driving posting list is read in product id order, newest first, so the page needs
    // no sort and stops after its last row.
    b.text(" FROM product_search_grams g CROSS JOIN products p");
  } else {
    b.text(" FROM products p");
  }
  if (with_category) {
    b.text(" LEFT JOIN product_categories c ON c.id = p.category_id AND c.store_id = p.store_id");
  }
  b.text(" WHERE p.store_id = ").value(store_id).text(" AND p.deleted_at IS NULL");
  if (by_grams) {
    b.text(" AND g.store_id = ").value(store_id).text(" AND g.gram = ").value(plan.grams.front());
    b.text(" AND p.id = g.product_id");
    for (std::size_t i = 1; i < plan.grams.size(); ++i) {
      const std::string h = "h" + std::to_string(i);
      b.text(" AND EXISTS (SELECT 1 FROM product_search_grams ")
          .text(h)
          .text(" WHERE ")
          .text(h)
          .text(".store_id = ")
          .value(store_id)
          .text(" AND ")
          .text(h)
          .text(".gram = ")
          .value(plan.grams[i])
          .text(" AND ")
          .text(h)
          .text(".product_id = g.product_id)");
    }
  }
  if (filter.type) b.text(" AND p.type = ").value(std::int64_t{*filter.type});
  if (filter.category_id == kUncategorised) {
    b.text(" AND p.category_id IS NULL");
  } else if (filter.category_id != kAllCategories) {
    b.text(" AND p.category_id = ").value(filter.category_id);
  }
  if (filter.only_integral) b.text(" AND p.integral_switch = 1");
  if (!filter.words.empty() && !(by_grams && plan.exact)) {
    b.text(" AND p.search_key LIKE ").value(plan.pattern).text(" ESCAPE '!'");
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
  Builder rows;
  rows.text("SELECT ").text(kProductColumns);
  from_where(rows, store, filter, plan, true);
  rows.text(by_grams ? " ORDER BY g.product_id DESC" : " ORDER BY p.id DESC");
  rows.text(" LIMIT ")
      .value(filter.page_size)
      .text(" OFFSET ")
      .value((filter.page - 1) * filter.page_size);

  Builder count;
  if (by_grams && plan.exact && plan.grams.size() == 1 && !other_filters(filter)) {
    // The posting list is the answer: grams exist only for live items of the store.
    count.text("SELECT COUNT(*) FROM product_search_grams g WHERE g.store_id = ")
        .value(store.store_id())
        .text(" AND g.gram = ")
        .value(plan.grams.front());
  } else {
    count.text("SELECT COUNT(*)");
    from_where(count, store, filter, plan, false);
  }
  return {rows.take(), count.take()};
}

SqlText matching_ids_sql(const StoreScope& store, std::string_view words, const SearchPlan& plan,
                         std::size_t first_param) {
  ProductFilter filter;
  filter.words = std::string(words);
  Builder ids(first_param);
  ids.text("SELECT p.id");
  from_where(ids, store, filter, plan, false);
  return ids.take();
}

SqlText capped_counts_sql(const StoreScope& store, const std::vector<std::int64_t>& grams,
                          std::int64_t cap) {
  Builder b;
  b.text("SELECT ");
  for (std::size_t i = 0; i < grams.size(); ++i) {
    if (i > 0) b.text(", ");
    b.text("(SELECT COUNT(*) FROM (SELECT 1 FROM product_search_grams WHERE store_id = ")
        .value(store.store_id())
        .text(" AND gram = ")
        .value(grams[i])
        .text(" LIMIT ")
        .value(cap)
        .text(") c" + std::to_string(i) + ")");
  }
  return b.take();
}

}  // namespace korva::server::product
