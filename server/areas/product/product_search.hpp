#pragma once
// The words filter of the catalogue: an item matches when its name or its barcode contains
// the words, ASCII letters compared without case.
//
// Every piece of one to three characters ("gram", product_grams.hpp) of a live item's name
// and barcode is kept in product_search_grams under the item's store. A search of up to
// three characters reads the posting list of its one gram, which decides the match alone
// (so its count never touches the items); a longer search reads the shortest posting list
// of its trigrams, keeps the items that also hold two more of them, and checks the
// survivors against search_key. No search reads every item of the store.
#include <soci/soci.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "areas/product/product_grams.hpp"
#include "core/scope.hpp"
#include "db/statement_cache.hpp"

namespace korva::server::product {

// Index maintenance, inside the caller's write transaction.
void add_grams(soci::session& sql, const StoreScope& store, std::int64_t product_id,
               const std::vector<std::int64_t>& grams);
void remove_grams(soci::session& sql, const StoreScope& store, std::int64_t product_id,
                  const std::vector<std::int64_t>& grams);
// Writes only the difference between the two sorted gram lists.
void replace_grams(soci::session& sql, const StoreScope& store, std::int64_t product_id,
                   const std::vector<std::int64_t>& before, const std::vector<std::int64_t>& after);

// How one search runs.
struct SearchPlan {
  bool nothing = false;               // a gram occurs in no item of the store: no match at all
  bool exact = false;                 // the one gram decides the match: no final check
  std::vector<std::int64_t> grams{};  // the driving gram first, then up to two filters; empty: scan
  std::string pattern{};              // the final check against search_key
};

// Looks at how often the query's grams occur (each count capped) to pick the driver.
SearchPlan plan_search(StatementCache& queries, const StoreScope& store, std::string_view words);

}  // namespace korva::server::product
