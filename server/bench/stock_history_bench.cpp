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
#include <curl/curl.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "areas/product/product_grams.hpp"
#include "areas/stock/stock_repo.hpp"
#include "core/trusted_scopes.hpp"
#include "db/database.hpp"

namespace {

using korva::server::Database;
using korva::server::StoreScope;
using korva::server::TrustedScopes;
namespace product = korva::server::product;
namespace stock = korva::server::stock;
using Clock = std::chrono::steady_clock;

constexpr const char* kPassword = "bench-pass-1";

// --- the catalogue -------------------------------------------------------------------------

const std::vector<std::string> kBrands = {
    "舒肤佳", "海飞丝",   "飘柔",     "潘婷",   "沙宣",   "清扬",    "多芬",     "力士",
    "欧莱雅", "巴黎世家", "曼秀雷敦", "妮维雅", "佳洁士", "高露洁",  "云南白药", "蓝月亮",
    "立白",   "汰渍",     "奥妙",     "雕牌",   "心相印", "维达",    "清风",     "洁柔",
    "康师傅", "统一",     "农夫山泉", "怡宝",   "百岁山", "可口可乐"};
const std::vector<std::string> kGoods = {
    "洗发水",   "护发素", "沐浴露", "洗面奶",   "爽肤水", "精华液", "面霜",     "眼霜",
    "防晒霜",   "身体乳", "牙膏",   "牙刷",     "漱口水", "洗衣液", "洗衣粉",   "柔顺剂",
    "消毒液",   "洗洁精", "抽纸",   "卷纸",     "湿巾",   "方便面", "矿泉水",   "纯净水",
    "苏打水",   "可乐",   "雪碧",   "橙汁",     "绿茶",   "红茶",   "咖啡",     "牛奶",
    "酸奶",     "饼干",   "薯片",   "巧克力",   "口香糖", "面包",   "蛋糕",     "火腿肠",
    "洗车",     "打蜡",   "镀晶",   "内饰清洗", "玻璃水", "剪发",   "烫发",     "染发",
    "头皮护理", "按摩",   "足疗",   "采耳",     "美甲",   "美睫",   "面部护理", "补水面膜",
    "香皂",     "洗手液", "护手霜", "唇膏"};
const std::vector<std::string> kSizes = {"50ml",   "100ml",  "200ml", "400ml", "500ml", "750ml",
                                         "1L",     "1.5L",   "小号",  "中号",  "大号",  "家庭装",
                                         "旅行装", "礼盒装", "单次",  "10次卡"};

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

std::string bar_code_of(std::mt19937_64& random) {
  std::string code = "69";
  for (int i = 0; i < 11; ++i) code += static_cast<char>('0' + random() % 10);
  return code;
}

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
    name = kBrands[random() % kBrands.size()] + kGoods[random() % kGoods.size()] + " " +
           kSizes[random() % kSizes.size()];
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

// --- the server ----------------------------------------------------------------------------

int free_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                     ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  ::close(fd);
  if (!bound) throw std::runtime_error("no free loopback port");
  return ntohs(address.sin_port);
}

pid_t spawn(const std::vector<std::string>& args, const std::filesystem::path& log) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int run(const std::vector<std::string>& args, const std::filesystem::path& log) {
  const pid_t pid = spawn(args, log);
  if (pid < 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class Http {
 public:
  explicit Http(std::string base) : base_(std::move(base)), curl_(curl_easy_init()) {
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &Http::write);
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &body_);
    curl_easy_setopt(curl_, CURLOPT_TCP_NODELAY, 1L);
  }
  Http(const Http&) = delete;
  Http& operator=(const Http&) = delete;
  ~Http() {
    curl_slist_free_all(headers_);
    curl_easy_cleanup(curl_);
  }

  void authorize(const std::string& token) {
    curl_slist_free_all(headers_);
    headers_ = curl_slist_append(nullptr, "Content-Type: application/json");
    headers_ = curl_slist_append(headers_, ("Authorization: Bearer " + token).c_str());
  }

  // The envelope, or null when the request failed.
  nlohmann::json post(const std::string& path, const std::string& body) {
    if (headers_ == nullptr) authorize("");
    body_.clear();
    const std::string url = base_ + path;
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers_);
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    if (curl_easy_perform(curl_) != CURLE_OK) return nullptr;
    return nlohmann::json::parse(body_, nullptr, false);
  }

 private:
  static std::size_t write(char* data, std::size_t size, std::size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
  }

  std::string base_;
  CURL* curl_;
  curl_slist* headers_ = nullptr;
  std::string body_;
};

// --- measuring -----------------------------------------------------------------------------

double percentile(std::vector<double> samples, double p) {
  std::sort(samples.begin(), samples.end());
  const auto index =
      static_cast<std::size_t>(std::lround(p * static_cast<double>(samples.size() - 1)));
  return samples[std::min(index, samples.size() - 1)];
}

struct Case {
  std::string label;
  std::string words;
  std::string type;
};

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"stock/history against its bare SQL"};
  std::string server;
  std::string db_url;
  int products = 100'000;
  int rounds = 400;
  Plan plan;
  bool keep = false;
  app.add_option("--server", server, "korva-server binary")->required();
  app.add_option("--db", db_url, "postgresql://… (default: SQLite in a temporary data directory)");
  app.add_option("--products", products, "items in the store");
  app.add_option("--moves", plan.moves, "movements per item");
  app.add_option("--rounds", rounds, "measured rounds per search");
  app.add_flag("--keep", keep, "keep the data directory");
  CLI11_PARSE(app, argc, argv);

  const auto dir =
      std::filesystem::temp_directory_path() / ("korva-stock-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::vector<std::string> db_args = {"--data-dir", dir.string()};
  if (!db_url.empty()) {
    db_args.emplace_back("--db");
    db_args.push_back(db_url);
  }
  const auto with_db = [&](std::vector<std::string> args) {
    args.insert(args.end(), db_args.begin(), db_args.end());
    return args;
  };
  if (run(with_db({server, "seed-demo", "--password", kPassword}), dir / "cli.log") != 0) {
    std::cerr << "seed-demo failed; see " << (dir / "cli.log") << "\n";
    return 1;
  }
  const auto url = korva::server::parse_db_url(db_url, dir);
  if (!url) {
    std::cerr << url.error() << "\n";
    return 1;
  }
  auto opened = Database::open(*url, 1);
  if (!opened) {
    std::cerr << opened.error() << "\n";
    return 1;
  }
  auto& db = **opened;
  const auto started = Clock::now();
  const auto seeded = seed(db, products, plan);
  std::printf("seeded %d items and %lld movements on %s in %.1f s\n", products, seeded.movements,
              db.display().c_str(), std::chrono::duration<double>(Clock::now() - started).count());

  const int port = free_port();
  const pid_t pid = spawn(with_db({server, "--log-level", "warn", "serve", "--listen",
                                   "127.0.0.1:" + std::to_string(port), "--threads", "2"}),
                          dir / "server.log");
  Http http("http://127.0.0.1:" + std::to_string(port));
  nlohmann::json login;
  for (int i = 0; i < 200 && !login.is_object(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    login = http.post("/api/store/auth/login",
                      R"({"mobile":"13800000000","password":")" + std::string(kPassword) + "\"}");
  }
  if (!login.is_object() || login.value("code", -1) != 0) {
    std::cerr << "login failed: " << login.dump() << "\n";
    ::kill(pid, SIGTERM);
    return 1;
  }
  http.authorize(login["data"]["token"].get<std::string>());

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
  auto measuring = Database::open(*url, 1);
  if (!measuring) {
    std::cerr << measuring.error() << "\n";
    return 1;
  }
  soci::session sql((*measuring)->pool());
  std::printf("\n%-34s %8s | %9s %9s | %9s %9s | %6s %6s\n", "search (page of 10)", "total",
              "SQL p50", "SQL p99", "HTTP p50", "HTTP p99", "p50 x", "p99 x");
  int status = 0;
  for (const auto& c : cases) {
    stock::HistoryFilter filter;
    filter.words = c.words;
    filter.direction = c.type;
    const std::string body =
        nlohmann::json({{"page", 1}, {"pageSize", 10}, {"words", c.words}, {"type", c.type}})
            .dump();
    std::vector<double> bare;
    std::vector<double> endpoint;
    long long sql_total = -1;
    long long http_total = -1;
    for (int round = -20; round < rounds; ++round) {
      auto t0 = Clock::now();
      const auto page = stock::list_movements(**measuring, sql, seeded.store, filter);
      auto t1 = Clock::now();
      const auto answer = http.post("/api/store/stock/history", body);
      auto t2 = Clock::now();
      sql_total = page.total;
      http_total = answer.is_object() && answer.value("code", -1) == 0
                       ? answer["data"]["total"].get<long long>()
                       : -2;
      if (round < 0) continue;  // warm-up
      bare.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
      endpoint.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    }
    if (sql_total != http_total) {
      std::fprintf(stderr, "%s: SQL found %lld, HTTP %lld\n", c.label.c_str(), sql_total,
                   http_total);
      status = 1;
    }
    const double b50 = percentile(bare, 0.5);
    const double b99 = percentile(bare, 0.99);
    const double e50 = percentile(endpoint, 0.5);
    const double e99 = percentile(endpoint, 0.99);
    std::printf("%-34s %8lld | %7.3fms %7.3fms | %7.3fms %7.3fms | %6.2f %6.2f\n", c.label.c_str(),
                sql_total, b50, b99, e50, e99, e50 / b50, e99 / b99);
  }
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
  if (!keep) std::filesystem::remove_all(dir);
  return status;
}
