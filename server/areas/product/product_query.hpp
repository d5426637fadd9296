#pragma once
// The SQL of the catalogue list, built from the filter: only the conditions the filter
// uses, so each query can take its index (the store's live items, a category, or the
// search grams). Values are always bound, never written into the text.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "areas/product/product_repo.hpp"
#include "areas/product/product_search.hpp"
#include "core/scope.hpp"
#include "db/database.hpp"
#include "db/query.hpp"

namespace korva::server::product {

struct ListSql {
  Query rows;   // the page, newest first
  Query count;  // the number of matches over all pages
};

// The columns read by read_product_row(), for "SELECT <columns> FROM products p LEFT JOIN
// product_categories c …".
extern const char* const kProductColumns;

// `plan` is ignored when the filter has no words; a plan with `nothing` set must not get here.
ListSql list_sql(const StoreScope& store, const ProductFilter& filter, const SearchPlan& plan);

// "SELECT COALESCE(SUM(<per_item>), 0) …" over the store's live items matching `words` (not
// empty), each once: another area's figure summed over the matches without listing them.
// `per_item` is fixed SQL over the item `p` (never text from a request).
Query sum_over_matches(Dialect dialect, const StoreScope& store, std::string_view words,
                       const SearchPlan& plan, std::string_view per_item);

// Writes "SELECT p.id FROM …" of the store's live items matching `words` (not empty) into
// `ids`, for another area's "… IN (…)" (call it inside Query::sub()).
void matching_ids(Query& ids, const StoreScope& store, std::string_view words,
                  const SearchPlan& plan);

// One row holding, for each gram, the length of its posting list in the store counted up to
// `cap` (one round trip however many grams are weighed).
Query capped_counts_sql(const StoreScope& store, const std::vector<std::int64_t>& grams,
                        std::int64_t cap);

}  // namespace korva::server::product
