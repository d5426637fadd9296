// product/list with a words filter over a large catalogue, side by side with the same
// queries run straight on the same database.
//
//   korva_product_list_bench --server build/server/korva-server [--db postgresql://…]
//                            [--products 100000] [--rounds 400]
//
// Seeds the demo brand and N items into a fresh database (SQLite in a temporary data
// directory unless --db is given), starts `korva-server serve` on a free loopback port and,
// for each search, alternates one round of the repository's list query (the SQL the endpoint
// runs, on its own connection) with one POST /api/store/product/list over a kept-alive HTTP
// connection. Prints p50 and p99 of both and their ratio.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "areas/product/product_repo.hpp"
#include "areas/product/product_search.hpp"
#include "bench_catalogue.hpp"
#include "bench_server.hpp"
#include "core/trusted_scopes.hpp"
#include "db/database.hpp"
#include "side_by_side.hpp"

namespace {

using korva::server::Database;
using korva::server::StoreScope;
using korva::server::TrustedScopes;
namespace product = korva::server::product;
using Clock = std::chrono::steady_clock;

using korva::bench::bar_code_of;
using korva::bench::item_name_of;

struct Seeded {
  StoreScope store = TrustedScopes::store(0, 0);
  std::vector<std::string> bar_codes;
};

void insert_items(soci::session& sql, Seeded& out, int count, std::mt19937_64& random);

// A fresh catalogue of `count` items in the demo brand's main store.
Seeded seed(Database& db, int count) {
  soci::session sql(db.pool());
  Seeded out;
  long long store_id = 0;
  long long brand_id = 0;
  sql << "SELECT id, brand_id FROM stores WHERE is_main = 1 ORDER BY id LIMIT 1",
      soci::into(store_id), soci::into(brand_id);
  out.store = TrustedScopes::store(store_id, brand_id);
  std::mt19937_64 random(20250615);
  if (db.dialect() == korva::server::Dialect::kSqlite) sql << "PRAGMA cache_size = -262144";
  korva::server::WriteTx tx(sql, db.dialect());
  insert_items(sql, out, count, random);
  tx.commit();
  // As autovacuum would soon after a bulk load: statistics, and a visibility map for
  // index-only scans of the gram index.
  if (db.dialect() == korva::server::Dialect::kPostgres) sql << "VACUUM ANALYZE";
  return out;
}

// Items through the repository's own derived values (search key, grams); grams in batches of
// literal integers (computed here, never text from outside) to keep seeding quick on both
// databases. The statements end before the caller commits.
void insert_items(soci::session& sql, Seeded& out, int count, std::mt19937_64& random) {
  const long long store_id = out.store.store_id();
  std::string name;
  std::string bar_code;
  std::string key;
  long long type = 1;
  long long price = 0;
  const long long now = 1'750'000'000;
  long long id = 0;
  soci::statement insert =
      (sql.prepare
           << "INSERT INTO products (store_id, type, name, bar_code, price_cents, stock, "
              "search_key, "
              "created_at, updated_at) VALUES (:s, :t, :n, :b, :p, 100, :k, :c, :u) RETURNING id",
       soci::use(store_id), soci::use(type), soci::use(name), soci::use(bar_code), soci::use(price),
       soci::use(key), soci::use(now), soci::use(now), soci::into(id));
  // Grams go in sorted, so the index is built front to back instead of at random places.
  std::vector<std::pair<std::int64_t, long long>> grams;
  for (int i = 1; i <= count; ++i) {
    name = item_name_of(random);
    bar_code = bar_code_of(random);
    key = product::search_key(name, bar_code);
    // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores): soci-bound, read by execute()
    type = name.find("洗车") != std::string::npos || name.find("剪发") != std::string::npos ? 2 : 1;
    // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores): soci-bound, read by execute()
    price = static_cast<long long>(100 + random() % 50000);
    insert.execute(true);
    for (const auto gram : product::item_grams(name, bar_code)) grams.emplace_back(gram, id);
    out.bar_codes.push_back(bar_code);
  }
  std::sort(grams.begin(), grams.end());
  std::string values;
  std::size_t batched = 0;
  const auto flush = [&] {
    if (batched == 0) return;
    sql << "INSERT INTO product_search_grams (store_id, gram, product_id) VALUES " + values;
    values.clear();
    batched = 0;
  };
  for (const auto& [gram, product_id] : grams) {
    if (batched > 0) values += ',';
    values += "(" + std::to_string(store_id) + "," + std::to_string(gram) + "," +
              std::to_string(product_id) + ")";
    if (++batched == 500) flush();
  }
  flush();
}

struct Case {
  std::string label;
  std::string words;
};

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"product/list against its bare SQL"};
  std::string binary;
  std::string db_url;
  int products = 100'000;
  int rounds = 400;
  bool keep = false;
  app.add_option("--server", binary, "korva-server binary")->required();
  app.add_option("--db", db_url, "postgresql://… (default: SQLite in a temporary data directory)");
  app.add_option("--products", products, "items in the store");
  app.add_option("--rounds", rounds, "measured rounds per search");
  app.add_flag("--keep", keep, "keep the data directory");
  CLI11_PARSE(app, argc, argv);

  auto seeded_server = korva::bench::BenchServer::seed(binary, db_url, "product");
  if (!seeded_server) {
    std::cerr << seeded_server.error() << "\n";
    return 1;
  }
  auto& server = **seeded_server;
  if (keep) server.keep();
  auto opened = Database::open(server.url(), 1);
  if (!opened) {
    std::cerr << opened.error() << "\n";
    return 1;
  }
  auto& db = **opened;
  const auto started = Clock::now();
  const auto seeded = seed(db, products);
  std::printf("seeded %d items on %s in %.1f s\n", products, db.display().c_str(),
              std::chrono::duration<double>(Clock::now() - started).count());
  if (auto served = server.serve(2); !served) {
    std::cerr << served.error() << "\n";
    return 1;
  }
  korva::bench::BenchHttp http(server.base());
  http.authorize(server.token());

  const std::vector<Case> cases = {
      {"3 characters, ~1.7% of items", "沐浴露"},
      {"brand + goods, ~0.06%", "舒肤佳沐浴"},
      {"2 characters, ~1.7%", "洗发"},
      {"barcode piece, 7 digits", seeded.bar_codes[seeded.bar_codes.size() / 2].substr(3, 7)},
      {"whole barcode, 1 item", seeded.bar_codes[seeded.bar_codes.size() / 3]},
      {"no match", "不存在的商品"},
      {"1 character, ~13%", "水"},
      {"no words, first page", ""},
  };
  // The bare queries run on a connection of their own, set up as the server sets up its own.
  auto measuring = Database::open(server.url(), 1);
  if (!measuring) {
    std::cerr << measuring.error() << "\n";
    return 1;
  }
  soci::session sql((*measuring)->pool());
  std::vector<korva::bench::Search> searches;
  for (const auto& c : cases) {
    product::ProductFilter filter;
    filter.words = c.words;
    filter.page_size = 20;
    searches.push_back(
        {c.label, nlohmann::json({{"page", 1}, {"pageSize", 20}, {"words", c.words}}).dump(),
         [&measuring_db = **measuring, &sql, &seeded, filter] {
           return static_cast<long long>(
               product::list_products(measuring_db, sql, seeded.store, filter).total);
         }});
  }
  return korva::bench::run_side_by_side(
      http, {.path = "/api/store/product/list", .heading = "search (page of 20)", .rounds = rounds},
      searches);
}
