#pragma once
// The pieces ("grams") the words search of the catalogue indexes: every two- and
// three-character piece of an item's name and barcode, ASCII letters folded to lower case.
//
// A gram is a number: a bigram is (c1 << 21) | c2, a trigram (c1 << 42) | (c2 << 21) | c3
// over the folded code points (every code point fits in 21 bits, and c1 is never 0, so
// trigrams never collide with bigrams).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

}  // namespace korva::server::product
