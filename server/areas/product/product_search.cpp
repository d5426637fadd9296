#include "areas/product/product_search.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

#include "areas/product/product_query.hpp"
#include "db/row_reader.hpp"

namespace korva::server::product {
namespace {

// Trigrams of a long search that are weighed before choosing the driver.
constexpr std::size_t kMaxWeighed = 8;
// Posting lists are counted only up to a cap: first a small one, then, when every list
// reached it, a larger one. Lists longer than the last cap count as equally long.
constexpr std::int64_t kCountCaps[] = {256, 1024};
// Grams checked besides the driver (each an index probe per candidate).
constexpr std::size_t kMaxFilters = 2;

// Up to `count` items of `all`, evenly spread and always with the first and the last.
std::vector<std::int64_t> spread(const std::vector<std::int64_t>& all, std::size_t count) {
  if (all.size() <= count) return all;
  std::vector<std::int64_t> out;
  for (std::size_t i = 0; i < count; ++i) out.push_back(all[i * (all.size() - 1) / (count - 1)]);
  return out;
}

std::vector<long long> capped_counts(StatementCache& queries, const StoreScope& store,
                                     const std::vector<std::int64_t>& grams, std::int64_t cap) {
  std::vector<long long> out;
  queries.first_row(capped_counts_sql(store, grams, cap), [&](const soci::row& raw) {
    const RowReader r(raw);
    for (std::size_t i = 0; i < grams.size(); ++i) out.push_back(r.integer(i));
  });
  return out;
}

}  // namespace

void add_grams(soci::session& sql, const StoreScope& store, std::int64_t product_id,
               const std::vector<std::int64_t>& grams) {
  if (grams.empty()) return;
  const std::int64_t store_id = store.store_id();
  std::int64_t gram = 0;
  soci::statement insert =
      (sql.prepare << "INSERT INTO product_search_grams (store_id, gram, product_id) "
                      "VALUES (:s, :g, :p)",
       soci::use(store_id, "s"), soci::use(gram, "g"), soci::use(product_id, "p"));
  for (const auto g : grams) {
    // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores): soci-bound, read by execute()
    gram = g;
    insert.execute(true);
  }
}

void remove_grams(soci::session& sql, const StoreScope& store, std::int64_t product_id,
                  const std::vector<std::int64_t>& grams) {
  if (grams.empty()) return;
  const std::int64_t store_id = store.store_id();
  std::int64_t gram = 0;
  soci::statement remove =
      (sql.prepare << "DELETE FROM product_search_grams WHERE store_id = :s AND gram = :g "
                      "AND product_id = :p",
       soci::use(store_id, "s"), soci::use(gram, "g"), soci::use(product_id, "p"));
  for (const auto g : grams) {
    // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores): soci-bound, read by execute()
    gram = g;
    remove.execute(true);
  }
}

void replace_grams(soci::session& sql, const StoreScope& store, std::int64_t product_id,
                   const std::vector<std::int64_t>& before,
                   const std::vector<std::int64_t>& after) {
  std::vector<std::int64_t> gone;
  std::vector<std::int64_t> added;
  std::set_difference(before.begin(), before.end(), after.begin(), after.end(),
                      std::back_inserter(gone));
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                      std::back_inserter(added));
  remove_grams(sql, store, product_id, gone);
  add_grams(sql, store, product_id, added);
}

SearchPlan plan_search(StatementCache& queries, const StoreScope& store, std::string_view words) {
  SearchPlan plan;
  plan.pattern = like_pattern(words);
  const auto grams = query_grams(words);
  plan.exact = exact_gram(words);
  if (grams.size() <= 1) {
    plan.grams = grams;
    return plan;
  }
  // The shortest posting list drives the search; the next ones filter its candidates.
  const auto candidates = spread(grams, kMaxWeighed);
  std::vector<std::pair<long long, std::int64_t>> weighed;
  for (const std::int64_t cap : kCountCaps) {
    weighed.clear();
    bool below_cap = false;
    const auto counts = capped_counts(queries, store, candidates, cap);
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      if (counts[i] == 0) {
        plan.nothing = true;
        return plan;
      }
      below_cap = below_cap || counts[i] < cap;
      weighed.emplace_back(counts[i], candidates[i]);
    }
    if (below_cap) break;
  }
  std::stable_sort(weighed.begin(), weighed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < weighed.size() && i <= kMaxFilters; ++i)
    plan.grams.push_back(weighed[i].second);
  return plan;
}

}  // namespace korva::server::product
