// The words search of the catalogue without a database: grams, patterns and the list SQL.
#include "areas/product/product_search.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>

#include "areas/product/product_query.hpp"
#include "core/trusted_scopes.hpp"

namespace korva::server::product {
namespace {

// Looks up every needle in the haystack by binary search, so the haystack must already be sorted;
// item_grams is asserted sorted before it is used here.
bool contains_all(const std::vector<std::int64_t>& haystack,
                  const std::vector<std::int64_t>& needles) {
  return std::all_of(needles.begin(), needles.end(), [&](std::int64_t g) {
    return std::binary_search(haystack.begin(), haystack.end(), g);
  });
}

// Only A to Z are lowered, and Ü and CJK characters pass through unchanged; search_key joins the
// folded name and barcode with a newline.
TEST(ProductSearch, FoldsOnlyAsciiLetters) {
  EXPECT_EQ(fold_case("AbC-Ü洗发水XYZ"), "abc-Ü洗发水xyz");
  EXPECT_EQ(search_key("Coca COLA", "ABC123"), "coca cola\nabc123");
}

// Each bad byte or sequence becomes U+FFFD, instead of being dropped or ending the decoding.
TEST(ProductSearch, DecodesCodePointsAndReplacesBrokenBytes) {
  EXPECT_EQ(code_points("a洗😀"), (std::vector<char32_t>{U'a', U'洗', U'😀'}));
  // A lone continuation byte, a truncated sequence, an overlong form and a surrogate.
  EXPECT_EQ(code_points("\x80"), (std::vector<char32_t>{0xFFFD}));
  // After "a" comes a cut three-byte sequence, and its two leftover bytes give two replacements.
  EXPECT_EQ(code_points("a\xE6\xB4"), (std::vector<char32_t>{U'a', 0xFFFD, 0xFFFD}));
  // The overlong pair yields two code points, one for each byte.
  EXPECT_EQ(code_points("\xC0\xAF").size(), 2u);
  // A surrogate written as UTF-8 is not taken as a code point.
  EXPECT_EQ(code_points("\xED\xA0\x80").front(), 0xFFFD);
}

// For every substring of name and barcode, its query grams, as typed and case-folded, must all be
// among the item's grams, so a lookup through the posting lists never misses a real match.
TEST(ProductSearch, GramsOfAnItemCoverEverySubstringQuery) {
  const std::string name = "Abc 洗发水 Pro";
  const std::string bar_code = "6901234567890";
  const auto grams = item_grams(name, bar_code);
  ASSERT_TRUE(std::is_sorted(grams.begin(), grams.end()));
  // Sorted and free of repeats, which the binary search in contains_all relies on.
  ASSERT_EQ(std::adjacent_find(grams.begin(), grams.end()), grams.end());
  for (const auto& text : {name, bar_code}) {
    const auto points = code_points(text);
    for (std::size_t from = 0; from < points.size(); ++from) {
      for (std::size_t length = 1; from + length <= points.size(); ++length) {
        std::u32string piece(points.begin() + static_cast<std::ptrdiff_t>(from),
                             points.begin() + static_cast<std::ptrdiff_t>(from + length));
        std::string utf8;
        // Hand-made UTF-8 with one or three bytes per character is enough for these strings, whose
        // characters are ASCII or three-byte CJK; a non-ASCII character below U+0800 or above
        // U+FFFF would be encoded wrongly.
        for (const char32_t c : piece) {
          if (c < 0x80) {
            utf8 += static_cast<char>(c);
          } else {
            utf8 += static_cast<char>(0xE0 | (c >> 12));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
          }
        }
        EXPECT_TRUE(contains_all(grams, query_grams(utf8))) << utf8;
        // A query typed in another case must hit the same grams.
        EXPECT_TRUE(contains_all(grams, query_grams(fold_case(utf8)))) << utf8;
      }
    }
  }
}

// Grams are built per field, so a query bridging the end of the name and the start of the barcode
// finds nothing.
TEST(ProductSearch, GramsNeverSpanNameAndBarcode) {
  // "c6" only exists where the name ends and the barcode begins.
  EXPECT_FALSE(contains_all(item_grams("abc", "6901"), query_grams("c6")));
  EXPECT_FALSE(contains_all(item_grams("abc", "6901"), query_grams("bc69")));
}

// A query of up to three code points is a single gram that decides the match alone (exact); longer
// queries split into overlapping trigrams and still need the LIKE check.
TEST(ProductSearch, QueryGramsByLength) {
  EXPECT_TRUE(query_grams("").empty());
  EXPECT_FALSE(exact_gram(""));
  for (const auto* words : {"洗", "洗发", "洗发水", "a", "Ab", "abc"}) {
    EXPECT_EQ(query_grams(words).size(), 1u) << words;
    EXPECT_TRUE(exact_gram(words)) << words;
  }
  // "abcd" gives "abc" and "bcd".
  EXPECT_EQ(query_grams("abcd").size(), 2u);
  EXPECT_FALSE(exact_gram("abcd"));
  // "aaaaa" gives "aaa" three times, kept once.
  EXPECT_EQ(query_grams("aaaaa").size(), 1u);  // repeats once, and still needs the final check
  EXPECT_FALSE(exact_gram("aaaaa"));
  // Unigrams, bigrams and trigrams never share a number; NUL cannot make them meet.
  const auto b = query_grams("b").front();
  const auto ab = query_grams("ab").front();
  const auto xab = query_grams("xab").front();
  EXPECT_LT(b, std::int64_t{1} << 21);
  EXPECT_GE(ab, std::int64_t{1} << 21);
  EXPECT_LT(ab, std::int64_t{1} << 42);
  EXPECT_GE(xab, std::int64_t{1} << 42);
  // A bigram whose first code point is NUL still differs from the unigram "b".
  EXPECT_NE(query_grams(std::string("\0b", 2)).front(), b);
  // Queries are folded before they are turned into grams.
  EXPECT_EQ(query_grams("AB"), query_grams("ab"));
}

// ! escapes %, _ and itself, and the text is lowered and wrapped in %; quotes stay as they are,
// because the pattern is bound as a parameter.
TEST(ProductSearch, LikePatternEscapesWildcards) {
  EXPECT_EQ(like_pattern("AbC"), "%abc%");
  EXPECT_EQ(like_pattern("100%_!"), "%100!%!_!!%");
  EXPECT_EQ(like_pattern("a'b"), "%a'b%");
}

// Each filter field adds its condition only when set. The count query binds the store plus one
// value per bound condition, while the IS NULL test and integral_switch = 1 are written literally
// and add no value.
TEST(ProductListSql, UsesOnlyTheConditionsOfTheFilter) {
  const auto store = TrustedScopes::store(7, 3);
  const struct {
    ProductFilter filter;
    std::vector<std::string> present;
    std::vector<std::string> absent;
    std::size_t params;  // of the count query
  } cases[] = {
      {{},
       {"FROM products p", "p.deleted_at IS NULL"},
       {"p.type", "category_id", "integral_switch", "LIKE"},
       1},
      {{.type = 2}, {"p.type = :p1"}, {"category_id"}, 2},
      {{.category_id = kUncategorised}, {"p.category_id IS NULL"}, {"p.category_id ="}, 1},
      {{.category_id = 5}, {"p.category_id = :p1"}, {"p.category_id IS NULL"}, 2},
      {{.only_integral = true}, {"p.integral_switch = 1"}, {}, 1},
      {{.words = "洗"}, {"p.search_key LIKE :p1 ESCAPE '!'"}, {"product_search_grams"}, 2},
  };
  for (const auto& c : cases) {
    // Every case uses a plan that holds only the LIKE pattern, with no grams.
    const auto sql = list_sql(store, c.filter, SearchPlan{.pattern = like_pattern(c.filter.words)});
    for (const auto& text : c.present)
      EXPECT_NE(sql.count.text().find(text), std::string::npos) << text;
    for (const auto& text : c.absent)
      EXPECT_EQ(sql.count.text().find(text), std::string::npos) << text;
    EXPECT_EQ(sql.count.params().size(), c.params) << sql.count.text();
    // The page adds its LIMIT and OFFSET.
    EXPECT_EQ(sql.rows.params().size(), c.params + 2) << sql.rows.text();
  }
}

// With one exact gram and no other filter, the count reads the posting list alone, without
// products or LIKE.
TEST(ProductListSql, AnExactGramCountsOnItsPostingList) {
  const auto store = TrustedScopes::store(7, 3);
  const SearchPlan plan{.exact = true, .grams = {42}, .pattern = like_pattern("洗发")};
  const auto alone = list_sql(store, ProductFilter{.words = "洗发"}, plan);
  EXPECT_EQ(alone.count.text(),
            "SELECT COUNT(*) FROM product_search_grams g WHERE g.store_id = :p0 AND g.gram = :p1");
  EXPECT_EQ(alone.rows.text().find("LIKE"), std::string::npos);
  EXPECT_NE(alone.rows.text().find("ORDER BY g.product_id DESC"), std::string::npos);
  // Another filter needs the items themselves, still without the final check.
  const auto typed = list_sql(store, ProductFilter{.type = 1, .words = "洗发"}, plan);
  EXPECT_NE(typed.count.text().find("CROSS JOIN products p"), std::string::npos);
  EXPECT_NE(typed.count.text().find("p.type = "), std::string::npos);
  EXPECT_EQ(typed.count.text().find("LIKE"), std::string::npos);
}

// The stock sum over matches must read each item only once.
TEST(ProductListSql, SumsOverMatchesReadEachItemOnce) {
  const auto store = TrustedScopes::store(7, 3);
  const SearchPlan exact{.exact = true, .grams = {42}, .pattern = like_pattern("洗发")};
  // On Postgres an exact gram sums through a subquery per posting row: the products store binds
  // :p0, the posting-list store :p1 and the gram 42 :p2.
  const auto along = sum_over_matches(Dialect::kPostgres, store, "洗发", exact, "p.stock");
  EXPECT_EQ(along.text(),
            "SELECT COALESCE(SUM((SELECT p.stock FROM products p WHERE p.store_id = :p0 AND p.id "
            "= g.product_id)), 0) FROM product_search_grams g WHERE g.store_id = :p1 AND g.gram "
            "= :p2");
  ASSERT_EQ(along.params().size(), 3u);
  EXPECT_EQ(std::get<std::int64_t>(along.params()[2]), 42);
  // SQLite joins the list to the items; a longer search does so on both and keeps the final
  // check.
  const SearchPlan longer{.grams = {11, 22}, .pattern = like_pattern("abcd")};
  // Each row holds the dialect, the words, the plan and whether the LIKE check and the deleted
  // filter must appear; rfind from position 0 returning 0 tests that the text starts with the
  // joined form.
  for (const auto& [dialect, words, plan, checked] :
       {std::tuple{Dialect::kSqlite, "洗发", exact, false},
        std::tuple{Dialect::kPostgres, "abcd", longer, true},
        std::tuple{Dialect::kSqlite, "abcd", longer, true}}) {
    const auto joined = sum_over_matches(dialect, store, words, plan, "p.stock");
    EXPECT_EQ(joined.text().rfind("SELECT COALESCE(SUM(p.stock), 0) FROM product_search_grams g "
                                  "CROSS JOIN products p",
                                  0),
              0u)
        << joined.text();
    EXPECT_EQ(joined.text().find("p.search_key LIKE") != std::string::npos, checked) << words;
    EXPECT_EQ(joined.text().find("p.deleted_at IS NULL") != std::string::npos, checked) << words;
  }
}

// A longer search starts from the first gram's posting list and requires each further gram through
// an EXISTS subquery.
TEST(ProductListSql, GramSearchDrivesFromThePostingList) {
  const auto store = TrustedScopes::store(7, 3);
  ProductFilter filter{.words = "abcd", .page = 3, .page_size = 20};
  const SearchPlan plan{.grams = {11, 22, 33}, .pattern = like_pattern("abcd")};
  const auto sql = list_sql(store, filter, plan);
  EXPECT_NE(sql.rows.text().find("FROM product_search_grams g CROSS JOIN products p"),
            std::string::npos);
  EXPECT_NE(sql.rows.text().find("ORDER BY g.product_id DESC"), std::string::npos);
  EXPECT_NE(sql.rows.text().find("EXISTS (SELECT 1 FROM product_search_grams h2"),
            std::string::npos);
  // store (products), store + driver, store + gram per filter, the pattern, limit, offset.
  ASSERT_EQ(sql.rows.params().size(), 1u + 2u + 4u + 1u + 2u);
  // params[0] is the first argument of the store scope, 7, and the first gram, 11, sits at :p2
  // after the two store values.
  EXPECT_EQ(std::get<std::int64_t>(sql.rows.params()[0]), 7);
  EXPECT_EQ(std::get<std::int64_t>(sql.rows.params()[2]), 11);
  EXPECT_EQ(std::get<std::string>(sql.rows.params()[7]), "%abcd%");
  // Page 3 of 20 gives the limit 20 at :p8 and the offset (3 − 1) × 20 = 40 at :p9.
  EXPECT_EQ(std::get<std::int64_t>(sql.rows.params()[8]), 20);
  EXPECT_EQ(std::get<std::int64_t>(sql.rows.params()[9]), 40);
  // Every placeholder has its value.
  for (std::size_t i = 0; i < sql.rows.params().size(); ++i) {
    EXPECT_NE(sql.rows.text().find(":p" + std::to_string(i)), std::string::npos) << i;
  }
  EXPECT_EQ(sql.rows.text().find(":p" + std::to_string(sql.rows.params().size())),
            std::string::npos);
}

}  // namespace
}  // namespace korva::server::product
