#include "areas/product/product_search.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

namespace korva::server::product {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
// Trigrams of a long search that are weighed before choosing the driver.
constexpr std::size_t kMaxWeighed = 8;
// Posting lists are counted only up to a cap: first a small one, then, when every list
// reached it, a larger one. Lists longer than the last cap count as equally long.
constexpr long long kCountCaps[] = {256, 4096};
// Grams checked besides the driver (each an index probe per candidate).
constexpr std::size_t kMaxFilters = 2;

std::int64_t bigram(char32_t a, char32_t b) {
  return (static_cast<std::int64_t>(a) << 21) | static_cast<std::int64_t>(b);
}

std::int64_t trigram(char32_t a, char32_t b, char32_t c) {
  return (static_cast<std::int64_t>(a) << 42) | (static_cast<std::int64_t>(b) << 21) |
         static_cast<std::int64_t>(c);
}

void append_grams(const std::vector<char32_t>& points, std::vector<std::int64_t>& out) {
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    out.push_back(bigram(points[i], points[i + 1]));
    if (i + 2 < points.size()) out.push_back(trigram(points[i], points[i + 1], points[i + 2]));
  }
}

void sort_unique(std::vector<std::int64_t>& grams) {
  std::sort(grams.begin(), grams.end());
  grams.erase(std::unique(grams.begin(), grams.end()), grams.end());
}

// Up to `count` items of `all`, evenly spread and always with the first and the last.
std::vector<std::int64_t> spread(const std::vector<std::int64_t>& all, std::size_t count) {
  if (all.size() <= count) return all;
  std::vector<std::int64_t> out;
  for (std::size_t i = 0; i < count; ++i) out.push_back(all[i * (all.size() - 1) / (count - 1)]);
  return out;
}

long long capped_count(soci::session& sql, const StoreScope& store, std::int64_t gram, long long cap) {
  const std::int64_t store_id = store.store_id();
  long long count = 0;
  sql << "SELECT COUNT(*) FROM (SELECT 1 FROM product_search_grams WHERE store_id = :s AND gram = :g "
         "LIMIT :cap) capped",
      soci::use(store_id), soci::use(gram), soci::use(cap), soci::into(count);
  return count;
}

}  // namespace

std::string fold_case(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::vector<char32_t> code_points(std::string_view text) {
  std::vector<char32_t> out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    char32_t point = 0;
    char32_t least = 0;
    if (lead < 0x80) {
      length = 1;
      point = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      point = lead & 0x1Fu;
      least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      point = lead & 0x0Fu;
      least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      point = lead & 0x07u;
      least = 0x10000;
    }
    bool valid = length > 0 && i + length <= text.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0u) != 0x80u) {
        valid = false;
      } else {
        point = (point << 6) | (next & 0x3Fu);
      }
    }
    if (valid && (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))) valid = false;
    if (valid) {
      out.push_back(point);
      i += length;
    } else {
      out.push_back(kReplacement);
      ++i;
    }
  }
  return out;
}

std::vector<std::int64_t> text_grams(std::string_view text) {
  std::vector<std::int64_t> grams;
  append_grams(code_points(fold_case(text)), grams);
  sort_unique(grams);
  return grams;
}

std::vector<std::int64_t> item_grams(std::string_view name, std::string_view bar_code) {
  std::vector<std::int64_t> grams;
  append_grams(code_points(fold_case(name)), grams);
  append_grams(code_points(fold_case(bar_code)), grams);
  sort_unique(grams);
  return grams;
}

std::vector<std::int64_t> query_grams(std::string_view words) {
  const auto points = code_points(fold_case(words));
  std::vector<std::int64_t> out;
  if (points.size() == 2) out.push_back(bigram(points[0], points[1]));
  for (std::size_t i = 0; i + 2 < points.size(); ++i) {
    const auto gram = trigram(points[i], points[i + 1], points[i + 2]);
    if (std::find(out.begin(), out.end(), gram) == out.end()) out.push_back(gram);
  }
  return out;
}

std::string search_key(std::string_view name, std::string_view bar_code) {
  return fold_case(name) + "\n" + fold_case(bar_code);
}

std::string like_pattern(std::string_view words) {
  std::string out = "%";
  for (const char c : fold_case(words)) {
    if (c == '%' || c == '_' || c == '!') out += '!';
    out += c;
  }
  out += '%';
  return out;
}

void add_grams(soci::session& sql, const StoreScope& store, std::int64_t product_id,
               const std::vector<std::int64_t>& grams) {
  if (grams.empty()) return;
  const std::int64_t store_id = store.store_id();
  std::int64_t gram = 0;
  soci::statement insert = (sql.prepare << "INSERT INTO product_search_grams (store_id, gram, product_id) "
                                           "VALUES (:s, :g, :p)",
                            soci::use(store_id), soci::use(gram), soci::use(product_id));
  for (const auto g : grams) {
    gram = g;
    insert.execute(true);
  }
}

void remove_grams(soci::session& sql, const StoreScope& store, std::int64_t product_id,
                  const std::vector<std::int64_t>& grams) {
  if (grams.empty()) return;
  const std::int64_t store_id = store.store_id();
  std::int64_t gram = 0;
  soci::statement remove = (sql.prepare << "DELETE FROM product_search_grams WHERE store_id = :s AND gram = :g "
                                           "AND product_id = :p",
                            soci::use(store_id), soci::use(gram), soci::use(product_id));
  for (const auto g : grams) {
    gram = g;
    remove.execute(true);
  }
}

void replace_grams(soci::session& sql, const StoreScope& store, std::int64_t product_id,
                   const std::vector<std::int64_t>& before, const std::vector<std::int64_t>& after) {
  std::vector<std::int64_t> gone;
  std::vector<std::int64_t> added;
  std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(gone));
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
  remove_grams(sql, store, product_id, gone);
  add_grams(sql, store, product_id, added);
}

SearchPlan plan_search(soci::session& sql, const StoreScope& store, std::string_view words) {
  SearchPlan plan;
  plan.pattern = like_pattern(words);
  const auto grams = query_grams(words);
  if (grams.size() <= 1) {
    plan.grams = grams;
    return plan;
  }
  // The shortest posting list drives the search; the next ones filter its candidates.
  std::vector<std::pair<long long, std::int64_t>> weighed;
  for (const long long cap : kCountCaps) {
    weighed.clear();
    bool below_cap = false;
    for (const auto gram : spread(grams, kMaxWeighed)) {
      const long long count = capped_count(sql, store, gram, cap);
      if (count == 0) {
        plan.nothing = true;
        return plan;
      }
      below_cap = below_cap || count < cap;
      weighed.emplace_back(count, gram);
    }
    if (below_cap) break;
  }
  std::stable_sort(weighed.begin(), weighed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < weighed.size() && i <= kMaxFilters; ++i) plan.grams.push_back(weighed[i].second);
  return plan;
}

}  // namespace korva::server::product
