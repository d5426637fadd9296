// stock/history (the movement journal) by words over a large catalogue and journal, side by
// side with the same queries run straight on the same database.
//
//   korva_stock_history_bench --server build/server/korva-server [--db postgresql://…]
//                             [--products 100000] [--moves 20] [--rounds 400]
//
// Seeds the demo brand, N items and `moves` movements per item (12 in, 8 out, in documents
// of ten lines) into a fresh database (SQLite in a temporary data directory unless --db is
// given), starts `korva-server serve` on a free loopback port and, for each search,
// alternates one round of the repository's journal query (on its own connection) with one
// POST /api/store/stock/history over a kept-alive HTTP connection. Prints p50 and p99 of both
// and their ratio (goal: HTTP p99 under 50 ms on SQLite).
#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "areas/product/product_grams.hpp"
#include "areas/stock/stock_repo.hpp"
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
namespace stock = korva::server::stock;
using Clock = std::chrono::steady_clock;

using korva::bench::bar_code_of;
using korva::bench::item_name_of;

struct Seeded {
  StoreScope store = TrustedScopes::store(0, 0);
  std::vector<std::string> bar_codes;
  long long movements = 0;
};

// Every item moves 12 times in (5 each) and 8 times out (3 each) when --moves is 20.
struct Plan {
  int moves = 20;
  [[nodiscard]] int ins() const { return moves * 3 / 5; }
  [[nodiscard]] int outs() const { return moves - ins(); }
  [[nodiscard]] long long stock() const { return ins() * 5LL - outs() * 3LL; }
};

void insert_items(soci::session& sql, Seeded& out, int count, const Plan& plan,
                  std::mt19937_64& random);
void insert_journal(soci::session& sql, Seeded& out, int count, const Plan& plan);

// A fresh catalogue of `count` items in the demo brand's main store.
Seeded seed(Database& db, int count, const Plan& plan) {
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
  insert_items(sql, out, count, plan, random);
  insert_journal(sql, out, count, plan);
  tx.commit();
  // As autovacuum would soon after a bulk load: statistics, and a visibility map for
  // index-only scans of the gram index.
  if (db.dialect() == korva::server::Dialect::kPostgres) sql << "VACUUM ANALYZE";
  return out;
}

// Items through the repository's own derived values (search key, grams); grams in batches of
// literal integers (computed here, never text from outside) to keep seeding quick on both
// databases. The statements end before the caller commits.
void insert_items(soci::session& sql, Seeded& out, int count, const Plan& plan,
                  std::mt19937_64& random) {
  const long long store_id = out.store.store_id();
  std::string name;
  std::string bar_code;
  std::string key;
  long long type = 1;  // products only: the journal below moves every one of them
  long long price = 0;
  const long long now = 1'750'000'000;
  long long id = 0;
  long long stock = plan.stock();
  long long ins = plan.ins();
  long long outs = plan.outs();
  soci::statement insert =
      (sql.prepare << "INSERT INTO products (store_id, type, name, bar_code, price_cents, stock, "
                      "stock_moves_in, stock_moves_out, search_key, created_at, updated_at) "
                      "VALUES (:s, :t, :n, :b, :p, :st, :i, :o, :k, :c, :u) RETURNING id",
       soci::use(store_id), soci::use(type), soci::use(name), soci::use(bar_code), soci::use(price),
       soci::use(stock), soci::use(ins), soci::use(outs), soci::use(key), soci::use(now),
       soci::use(now), soci::into(id));
  // Grams go in sorted, so the index is built front to back instead of at random places.
  std::vector<std::pair<std::int64_t, long long>> grams;
  for (int i = 1; i <= count; ++i) {
    name = item_name_of(random);
    bar_code = bar_code_of(random);
    key = product::search_key(name, bar_code);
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

// The journal: for each round, one movement of every item (ins first, then outs), ten lines
// a document, with the stock after each; literal integers in batches, as above.
void insert_journal(soci::session& sql, Seeded& out, int count, const Plan& plan) {
  const long long store_id = out.store.store_id();
  long long first_product = 0;
  sql << "SELECT MIN(id) FROM products WHERE store_id = :s", soci::use(store_id),
      soci::into(first_product);
  const long long at = 1'750'000'000;
  std::string documents;
  std::string movements;
  std::size_t batched = 0;
  const auto flush = [&] {
    if (batched == 0) return;
    sql << "INSERT INTO stock_documents (id, store_id, order_no, direction, sub_type, "
           "occurred_at, operator_name, created_at) VALUES " +
               documents;
    sql << "INSERT INTO stock_movements (id, store_id, document_id, product_id, direction, "
           "sub_type, quantity, price_cents, stock_after, operator_name, occurred_at, "
           "created_at) VALUES " +
               movements;
    documents.clear();
    movements.clear();
    batched = 0;
  };
  long long movement_id = 0;
  long long document_id = 0;
  const auto s = [](long long v) { return std::to_string(v); };
  for (int round = 0; round < plan.moves; ++round) {
    const bool in = round < plan.ins();
    const long long after =
        in ? (round + 1) * 5LL : plan.ins() * 5LL - (round - plan.ins() + 1) * 3LL;
    for (int i = 0; i < count; ++i) {
      if (movement_id % 10 == 0) {
        ++document_id;
        if (!documents.empty()) documents += ',';
        documents += "(" + s(document_id) + "," + s(store_id) + ",'B" + s(document_id) + "','" +
                     (in ? "in','purchase'," : "out','damage',") + s(at + movement_id) +
                     ",'店长'," + s(at + movement_id) + ")";
      }
      ++movement_id;
      if (!movements.empty()) movements += ',';
      movements += "(" + s(movement_id) + "," + s(store_id) + "," + s(document_id) + "," +
                   s(first_product + i) +
                   (in ? ",'in','purchase',5,100," : ",'out','damage',3,100,") + s(after) +
                   ",'店长'," + s(at + movement_id) + "," + s(at + movement_id) + ")";
      if (movement_id % 10 == 0 && ++batched == 50) flush();
    }
  }
  flush();
  out.movements = movement_id;
}

struct Case {
  std::string label;
  std::string words;
  std::string type;
};

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"stock/history against its bare SQL"};
  std::string binary;
  std::string db_url;
  int products = 100'000;
  int rounds = 400;
  Plan plan;
  bool keep = false;
  app.add_option("--server", binary, "korva-server binary")->required();
  app.add_option("--db", db_url, "postgresql://… (default: SQLite in a temporary data directory)");
  app.add_option("--products", products, "items in the store");
  app.add_option("--moves", plan.moves, "movements per item");
  app.add_option("--rounds", rounds, "measured rounds per search");
  app.add_flag("--keep", keep, "keep the data directory");
  CLI11_PARSE(app, argc, argv);

  auto seeded_server = korva::bench::BenchServer::seed(binary, db_url, "stock");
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
  const auto seeded = seed(db, products, plan);
  std::printf("seeded %d items and %lld movements on %s in %.1f s\n", products, seeded.movements,
              db.display().c_str(), std::chrono::duration<double>(Clock::now() - started).count());
  if (auto served = server.serve(2); !served) {
    std::cerr << served.error() << "\n";
    return 1;
  }
  korva::bench::BenchHttp http(server.base());
  http.authorize(server.token());

  const std::vector<Case> cases = {
      {"3 characters, ~1.7% of items", "沐浴露", ""},
      {"3 characters, outbound only", "沐浴露", "out"},
      {"brand + goods, ~0.06%", "舒肤佳沐浴", ""},
      {"2 characters, ~1.7%", "洗发", ""},
      {"whole barcode, 1 item", seeded.bar_codes[seeded.bar_codes.size() / 3], ""},
      {"no match", "不存在的商品", ""},
      {"1 character, ~13%", "水", ""},
      {"2 letters, ~40%", "ml", ""},
      {"no words, first page", "", ""},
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
    stock::HistoryFilter filter;
    filter.words = c.words;
    filter.direction = c.type;
    searches.push_back(
        {c.label,
         nlohmann::json({{"page", 1}, {"pageSize", 10}, {"words", c.words}, {"type", c.type}})
             .dump(),
         [&measuring_db = **measuring, &sql, &seeded, filter] {
           return static_cast<long long>(
               stock::list_movements(measuring_db, sql, seeded.store, filter).total);
         }});
  }
  return korva::bench::run_side_by_side(
      http,
      {.path = "/api/store/stock/history", .heading = "search (page of 10)", .rounds = rounds},
      searches);
}
