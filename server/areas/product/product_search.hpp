#pragma once
// The words filter of the catalogue: an item matches when its name or its barcode contains
// the words, ASCII letters compared without case.
//
// Every two- and three-character piece ("gram") of a live item's name and barcode is kept
// in product_search_grams under the item's store. A search for two characters reads the
// posting list of its one bigram; a longer search reads the shortest posting list of its
// trigrams, keeps the items that also hold two more of them, and checks the survivors
// against search_key. Only a one-character search reads every item of the store.
//
// A gram is a number: a bigram is (c1 << 21) | c2, a trigram (c1 << 42) | (c2 << 21) | c3
// over the case-folded code points (every code point fits in 21 bits, and c1 is never 0,
// so trigrams never collide with bigrams).
#include <cstdint>
#include <soci/soci.h>
#include <string>
#include <string_view>
#include <vector>

#include "core/scope.hpp"

namespace korva::server::product {

// ASCII letters in lower case; everything else as it is.
std::string fold_case(std::string_view text);

// Code points of UTF-8 text; a byte that does not start a valid sequence counts as U+FFFD.
std::vector<char32_t> code_points(std::string_view text);

// The grams of one text, sorted, without repeats.
std::vector<std::int64_t> text_grams(std::string_view text);

// The grams of an item: those of its name and of its barcode (never across the two).
std::vector<std::int64_t> item_grams(std::string_view name, std::string_view bar_code);

// The grams a search for `words` looks up: the bigram of two characters, the trigrams of
// three or more (in the order they occur, without repeats); none for one character.
std::vector<std::int64_t> query_grams(std::string_view words);

// The value of products.search_key: folded name, a line break, folded barcode. The
// words cannot hold a line break, so they never match across the two.
std::string search_key(std::string_view name, std::string_view bar_code);

// "%words%" for LIKE … ESCAPE '!', with the words folded and %, _ and ! escaped.
std::string like_pattern(std::string_view words);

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
  bool nothing = false;             // a gram occurs in no item of the store: no match at all
  std::vector<std::int64_t> grams{};  // the driving gram first, then up to two filters; empty: scan
  std::string pattern{};              // the final check against search_key
};

// Looks at how often the query's grams occur (each count capped) to pick the driver.
SearchPlan plan_search(soci::session& sql, const StoreScope& store, std::string_view words);

}  // namespace korva::server::product
