#pragma once
// The pieces ("grams") the words search of the catalogue indexes: every piece of one, two
// and three characters of an item's name and barcode, ASCII letters folded to lower case.
//
// A gram is a number over the folded code points: a unigram is c, a bigram
// (c1 << 21) | c2, a trigram (c1 << 42) | (c2 << 21) | c3. Every code point fits in 21 bits
// and is never 0 (see code_points), so the three kinds fall in separate ranges.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korva::server::product {

// ASCII letters in lower case; everything else as it is.
std::string fold_case(std::string_view text);

// Code points of UTF-8 text; a byte that does not start a valid sequence, and NUL, count as
// U+FFFD.
std::vector<char32_t> code_points(std::string_view text);

// The grams of one text, sorted, without repeats.
std::vector<std::int64_t> text_grams(std::string_view text);

// The grams of an item: those of its name and of its barcode (never across the two).
std::vector<std::int64_t> item_grams(std::string_view name, std::string_view bar_code);

// The grams a search for `words` looks up: for up to three characters the one gram of the
// whole words (it alone decides a match), for more their trigrams (in the order they
// occur, without repeats; an item holding them all still needs the final check).
std::vector<std::int64_t> query_grams(std::string_view words);

// Whether the one gram of query_grams(words) decides the match by itself.
bool exact_gram(std::string_view words);

// The value of products.search_key: folded name, a line break, folded barcode. The
// words cannot hold a line break, so they never match across the two.
std::string search_key(std::string_view name, std::string_view bar_code);

// "%words%" for LIKE … ESCAPE '!', with the words folded and %, _ and ! escaped.
std::string like_pattern(std::string_view words);

}  // namespace korva::server::product
