#pragma once
// The SQL of the catalogue list, built from the filter: only the conditions the filter
// uses, so each query can take its index (the store's live items, a category, or the
// search grams). Values are always bound, never written into the text.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "areas/product/product_repo.hpp"
#include "areas/product/product_search.hpp"
#include "core/scope.hpp"

namespace korva::server::product {

using SqlValue = std::variant<std::int64_t, std::string>;

struct SqlText {
  std::string text;
  std::vector<SqlValue> params;  // in the order of the placeholders
};

struct ListSql {
  SqlText rows;   // the page, newest first
  SqlText count;  // the number of matches over all pages
};

// The columns read by read_product_row(), for "SELECT <columns> FROM products p LEFT JOIN
// product_categories c …".
extern const char* const kProductColumns;

// `plan` is ignored when the filter has no words; a plan with `nothing` set must not get here.
ListSql list_sql(const StoreScope& store, const ProductFilter& filter, const SearchPlan& plan);

// "SELECT p.id FROM …" of the store's live items matching `words` (not empty), for another
// area's "… IN (…)"; its placeholders are numbered from :p<first_param> on.
SqlText matching_ids_sql(const StoreScope& store, std::string_view words, const SearchPlan& plan,
                         std::size_t first_param);

// One row holding, for each gram, the length of its posting list in the store counted up to
// `cap` (one round trip however many grams are weighed).
SqlText capped_counts_sql(const StoreScope& store, const std::vector<std::int64_t>& grams,
                          std::int64_t cap);

}  // namespace korva::server::product
