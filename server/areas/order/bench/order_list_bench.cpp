// order/list over a large store (1,000,000 orders by default), side by side with the same
// queries run straight on the same database through the repository.
//
//   korva_order_list_bench --server build/server/korva-server [--db postgresql://…]
//                          [--orders 1000000] [--days 365] [--rounds 200]
//
// Seeds the demo brand and ORDERS orders of its main store spread evenly over the last DAYS
// days (one line each; a third are walk-ins without a mobile), starts `korva-server serve` and
// for each search — every search type, with and without a 30-day range — alternates one round
// of the repository's list query (orders and lines of the page, on a connection of its own)
// with one POST /api/store/order/list over a kept-alive connection. Prints p50 and p99 of
// both and their ratio (goal: HTTP p99 under 50 ms on SQLite).
#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "areas/order/order_repo.hpp"
#include "bench_http.hpp"
#include "bench_server.hpp"
#include "core/local_time.hpp"
#include "core/trusted_scopes.hpp"
#include "db/database.hpp"
#include "side_by_side.hpp"

namespace {

using korva::server::Database;
using korva::server::StoreScope;
using korva::server::TrustedScopes;
namespace order = korva::server::order;
namespace bench = korva::bench;

const std::vector<std::string> kFamilyNames = {"王", "李", "张", "刘", "陈", "杨", "黄", "赵",
                                               "吴", "周", "徐", "孙", "马", "朱", "胡", "郭",
                                               "何", "高", "林", "罗", "郑", "梁", "谢", "宋"};
const std::vector<std::string> kGivenNames = {
    "伟", "芳", "娜", "秀英", "敏", "静", "丽", "强", "磊", "军",   "洋",   "勇",
    "艳", "杰", "娟", "涛",   "明", "超", "霞", "平", "刚", "桂英", "晓东", "海燕"};
const std::vector<std::string> kGoods = {"洗发水", "剪发", "烫发", "染发",    "头皮护理",
                                         "按摩",   "足疗", "美甲", "洗车",    "打蜡",
                                         "矿泉水", "咖啡", "面包", "补水面膜"};

struct Seeded {
  StoreScope store = TrustedScopes::store(0, 0);
  std::string timezone;
  std::string some_order_number;  // an order of the last days
  std::string some_mobile;        // a member's whole mobile, of an order of the last days
};

std::string sql_text(const std::string& text) { return "'" + text + "'"; }

// The local date YYMMDD of `at` in the store's zone, for order numbers.
std::string yymmdd(std::int64_t at) {
  const std::time_t t = at + 8 * 3600;  // the demo store keeps China's time, which has no DST
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[40];
  std::snprintf(text, sizeof text, "%02d%02d%02d", (tm.tm_year + 1900) % 100, tm.tm_mon + 1,
                tm.tm_mday);
  return text;
}

// Orders and their lines as literal values in batches (every value is made here, none comes
// from outside), oldest first, numbered per local day as the deal engine numbers them.
Seeded seed(Database& db, int count, int days, std::int64_t now) {
  soci::session sql(db.pool());
  Seeded out;
  long long store_id = 0;
  long long brand_id = 0;
  long long admin_id = 0;
  sql << "SELECT id, brand_id, timezone FROM stores WHERE is_main = 1 ORDER BY id LIMIT 1",
      soci::into(store_id), soci::into(brand_id), soci::into(out.timezone);
  sql << "SELECT id FROM accounts WHERE mobile = '13800000000'", soci::into(admin_id);
  out.store = TrustedScopes::store(store_id, brand_id);
  if (db.dialect() == korva::server::Dialect::kSqlite) sql << "PRAGMA cache_size = -262144";
  std::mt19937_64 random(20261217);
  const std::int64_t first = now - static_cast<std::int64_t>(days) * 86'400;
  const double step = static_cast<double>(now - first) / count;
  const auto s = [](long long v) { return std::to_string(v); };
  korva::server::WriteTx tx(sql, db.dialect());
  std::string orders;
  std::string lines;
  int batched = 0;
  const auto flush = [&] {
    if (batched == 0) return;
    sql << "INSERT INTO orders (id, store_id, brand_id, order_number, type, member_name, "
           "member_mobile, operator_id, payment_id, payment_name, total_original_cents, "
           "pay_cents, created_at) VALUES " +
               orders;
    sql << "INSERT INTO order_lines (id, order_id, store_id, line_no, type, product_id, "
           "product_name, list_price_cents, price_cents, number, total_cents, amount_cents) "
           "VALUES " +
               lines;
    orders.clear();
    lines.clear();
    batched = 0;
  };
  std::string day;
  int sequence = 0;
  for (int i = 1; i <= count; ++i) {
    const auto at = first + static_cast<std::int64_t>(step * i);
    const auto today = yymmdd(at);
    if (today != day) {
      day = today;
      sequence = 0;
    }
    char digits[16];
    std::snprintf(digits, sizeof digits, "%04d", ++sequence);
    const std::string number = day + digits;
    const bool walk_in = random() % 3 == 0;
    const std::string name = walk_in ? "散客"
                                     : kFamilyNames[random() % kFamilyNames.size()] +
                                           kGivenNames[random() % kGivenNames.size()];
    std::string mobile;
    if (!walk_in) {
      mobile = "13";
      for (int d = 0; d < 9; ++d) mobile += static_cast<char>('0' + random() % 10);
    }
    const long long cents = 100 + static_cast<long long>(random() % 100'000);
    // Samples from the last days, which the 30-day searches also find.
    if (i == count - count / 100) out.some_order_number = number;
    if (!walk_in && out.some_mobile.empty() && i > count - count / 100) out.some_mobile = mobile;
    if (batched > 0) {
      orders += ',';
      lines += ',';
    }
    orders += "(" + s(i) + "," + s(store_id) + "," + s(brand_id) + "," + sql_text(number) + ",1," +
              sql_text(name) + "," + sql_text(mobile) + "," + s(admin_id) + ",1,'现金'," +
              s(cents) + "," + s(cents) + "," + s(at) + ")";
    lines += "(" + s(i) + "," + s(i) + "," + s(store_id) + ",1,1," + s(1 + i % kGoods.size()) +
             "," + sql_text(kGoods[static_cast<std::size_t>(i) % kGoods.size()]) + "," + s(cents) +
             "," + s(cents) + ",1," + s(cents) + "," + s(cents) + ")";
    if (++batched == 500) flush();
  }
  flush();
  tx.commit();
  if (db.dialect() == korva::server::Dialect::kPostgres) {
    // Ids were given, so the sequences move on past them as the engine's inserts expect.
    sql << "SELECT setval(pg_get_serial_sequence('orders', 'id'), (SELECT MAX(id) FROM orders))";
    sql << "SELECT setval(pg_get_serial_sequence('order_lines', 'id'), "
           "(SELECT MAX(id) FROM order_lines))";
    sql << "VACUUM ANALYZE";
  } else {
    sql << "ANALYZE";
  }
  return out;
}

struct Case {
  std::string label;
  std::string type;  // searchType
  std::string words;
  bool last_30_days = false;
};

std::string local_date(std::int64_t at) {
  const std::time_t t = at + 8 * 3600;
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"order/list against its bare queries"};
  std::string binary;
  std::string db_url;
  int orders = 1'000'000;
  int days = 365;
  int rounds = 200;
  bool keep = false;
  app.add_option("--server", binary, "korva-server binary")->required();
  app.add_option("--db", db_url, "postgresql://… (default: SQLite in a temporary data directory)");
  app.add_option("--orders", orders, "orders of the store")->check(CLI::Range(1, 50'000'000));
  app.add_option("--days", days, "days the orders are spread over")->check(CLI::Range(1, 3650));
  app.add_option("--rounds", rounds, "measured rounds per search")->check(CLI::Range(1, 100'000));
  app.add_flag("--keep", keep, "keep the data directory");
  CLI11_PARSE(app, argc, argv);
  if (orders / days > 9000) {
    std::cerr << "at most 9000 orders a day: order numbers hold a 4-digit daily sequence\n";
    return 2;
  }

  auto seeded_server = bench::BenchServer::seed(binary, db_url, "order");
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
  const auto now = static_cast<std::int64_t>(std::time(nullptr));
  const auto started = std::chrono::steady_clock::now();
  const auto seeded = seed(**opened, orders, days, now);
  std::printf("seeded %d orders over %d days on %s in %.1f s\n", orders, days,
              (*opened)->display().c_str(),
              std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  if (auto served = server.serve(2); !served) {
    std::cerr << served.error() << "\n";
    return 1;
  }
  bench::BenchHttp http(server.base());
  http.authorize(server.token());

  const std::vector<Case> cases = {
      {"no words, first page", "order_no", "", false},
      {"no words, 30 days", "order_no", "", true},
      {"whole order number", "order_no", seeded.some_order_number, false},
      {"whole order number, 30 days", "order_no", seeded.some_order_number, true},
      {"part of an order number", "order_no", seeded.some_order_number.substr(4, 4), false},
      {"part of a number, 30 days", "order_no", seeded.some_order_number.substr(4, 4), true},
      {"whole mobile", "mobile", seeded.some_mobile, false},
      {"whole mobile, 30 days", "mobile", seeded.some_mobile, true},
      {"part of a mobile", "mobile", seeded.some_mobile.substr(3, 4), false},
      {"part of a mobile, 30 days", "mobile", seeded.some_mobile.substr(3, 4), true},
      {"name", "name", "张伟", false},
      {"name, 30 days", "name", "张伟", true},
      {"no match", "name", "不存在", false},
  };
  const auto from = local_date(now - 29 * 86'400);
  const auto to = local_date(now);

  soci::session sql((*opened)->pool());
  std::vector<bench::Search> searches;
  for (const auto& c : cases) {
    order::OrderFilter filter;
    filter.search = c.type == "mobile" ? order::SearchType::kMobile
                    : c.type == "name" ? order::SearchType::kName
                                       : order::SearchType::kOrderNumber;
    filter.words = c.words;
    nlohmann::json body = {{"page", 1},
                           {"pageSize", 10},
                           {"searchType", c.type},
                           {"words", c.words},
                           {"created_at", nlohmann::json::array()}};
    if (c.last_30_days) {
      filter.created = korva::server::local_day_span(from, to, seeded.timezone);
      body["created_at"] = {from, to};
    }
    // What the endpoint reads: the page of orders, then their lines.
    searches.push_back({c.label, body.dump(), [&db = **opened, &sql, &seeded, filter] {
                          const auto page = order::list_orders(db, sql, seeded.store, filter);
                          std::vector<std::int64_t> ids;
                          for (const auto& row : page.rows) ids.push_back(row.id);
                          [[maybe_unused]] const auto lines =
                              order::order_lines(sql, seeded.store, ids);
                          return static_cast<long long>(page.total);
                        }});
  }
  const int status = bench::run_side_by_side(http,
                                             {.path = "/api/store/order/list",
                                              .heading = "search (page of 10)",
                                              .rounds = rounds,
                                              .warm_up = 10},
                                             searches);
  return status;
}
