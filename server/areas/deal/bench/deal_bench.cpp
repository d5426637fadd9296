// Deal submission over HTTP against the same rows written by the ledger writers directly,
// and pricing alone (submit false) with 50 lines.
//
//   korva_deal_bench --server build/server/korva-server [--db postgresql://…]
//                    [--orders 400] [--rounds 3] [--pricing 400]
//
// Seeds the demo brand, five items with a large stock and a member with a grade, starts
// `korva-server serve` and, in alternating rounds, submits ORDERS five-line member trades
// through POST /api/store/deal/normal from 16 kept-alive connections, then writes the same
// orders (order, lines, stock, sales, member totals, order number; one transaction each) from
// 16 connections of its own through the same writers, without HTTP, JSON or the reads of
// pricing. Prints orders per second of both and their ratio (goal: at most 2), then p50/p99
// of pricing a 50-line trade over HTTP (goal on SQLite: p99 under 10 ms).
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
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "areas/deal/deal_inputs.hpp"
#include "areas/deal/order_writer.hpp"
#include "core/trusted_scopes.hpp"
#include "db/database.hpp"

namespace {

using korva::server::Database;
using korva::server::StoreScope;
using korva::server::TrustedScopes;
namespace deal = korva::server::deal;
using Clock = std::chrono::steady_clock;

constexpr const char* kPassword = "bench-pass-1";
constexpr int kConnections = 16;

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

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"deal submission against its writes"};
  std::string server;
  std::string db_url;
  int orders = 400;
  int rounds = 3;
  int pricing_rounds = 400;
  app.add_option("--server", server, "korva-server binary")->required();
  app.add_option("--db", db_url, "postgresql://… (default: SQLite in a temporary data directory)");
  app.add_option("--orders", orders, "orders per round and side");
  app.add_option("--rounds", rounds, "alternating rounds");
  app.add_option("--pricing", pricing_rounds, "measured pricing requests");
  CLI11_PARSE(app, argc, argv);

  const auto dir =
      std::filesystem::temp_directory_path() / ("korva-deal-bench-" + std::to_string(::getpid()));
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
  const int port = free_port();
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  const pid_t pid = spawn(with_db({server, "--log-level", "warn", "serve", "--listen",
                                   "127.0.0.1:" + std::to_string(port), "--threads", "8"}),
                          dir / "server.log");
  Http http(base);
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
  const auto token = login["data"]["token"].get<std::string>();
  http.authorize(token);
  const auto call = [&](const std::string& path, const nlohmann::json& body) {
    const auto answer = http.post(path, body.dump());
    if (!answer.is_object() || answer.value("code", -1) != 0) {
      throw std::runtime_error(path + ": " + answer.dump());
    }
    return answer["data"];
  };

  // Five items for the trades, fifty for pricing, a member with a grade.
  std::vector<std::int64_t> items;
  for (int i = 0; i < 50; ++i) {
    items.push_back(call("/api/store/product/form", {{"type", i % 2 == 0 ? 1 : 2},
                                                     {"name", "商品" + std::to_string(i)},
                                                     {"price", std::to_string(10 + i) + ".99"},
                                                     {"stock", 100'000'000}})["id"]
                        .get<std::int64_t>());
  }
  const auto grade = call("/api/store/member/grade/form",
                          {{"name", "金卡"}, {"has_discount", 1}, {"discount", "8.8"}})["id"];
  const auto member = call("/api/store/member/form",
                           {{"name", "会员"}, {"mobile", "13700000001"}, {"grade_id", grade}})["id"]
                          .get<std::int64_t>();
  const auto trade = [&](std::size_t lines, bool submit) {
    nlohmann::json products = nlohmann::json::array();
    for (std::size_t i = 0; i < lines; ++i) {
      products.push_back({{"id", items[i]},
                          {"number", 1 + i % 3},
                          {"is_custom_price", false},
                          {"price", 0},
                          {"staffs", nlohmann::json::array()}});
    }
    return nlohmann::json{{"member", {{"id", member}}},
                          {"payment", {{"id", 1}}},
                          {"products", products},
                          {"submit", submit},
                          {"use_integral", 0},
                          {"change_give", 0},
                          {"coupon_id", 0}}
        .dump();
  };

  // The writers' side: the same deal resolved once, written per order on its own connections.
  const auto url = korva::server::parse_db_url(db_url, dir);
  if (!url) {
    std::cerr << url.error() << "\n";
    ::kill(pid, SIGTERM);
    return 1;
  }
  auto pool = Database::open(*url, kConnections);
  if (!pool) {
    std::cerr << pool.error() << "\n";
    ::kill(pid, SIGTERM);
    return 1;
  }
  auto& db = **pool;
  const auto store = TrustedScopes::store(1, 1);
  const auto request_json = nlohmann::json::parse(trade(5, true));
  const korva::server::Fields fields(request_json);
  const auto request = deal::read_normal(fields);
  deal::ResolvedDeal resolved;
  {
    soci::session sql(db.pool());
    resolved = deal::resolve_deal(sql, store, request, 0);
  }
  const auto result = *deal::price_deal(resolved.pricing);
  const std::vector<std::vector<korva::server::commission::StaffCommission>> staff(
      resolved.lines.size());

  const auto run_side = [&](bool over_http) {
    std::atomic<int> next{0};
    std::atomic<int> failed{0};
    std::vector<std::thread> threads;
    const auto started = Clock::now();
    for (int t = 0; t < kConnections; ++t) {
      threads.emplace_back([&] {
        if (over_http) {
          Http client(base);
          client.authorize(token);
          const auto body = trade(5, true);
          while (next++ < orders) {
            const auto answer = client.post("/api/store/deal/normal", body);
            if (!answer.is_object() || answer.value("code", -1) != 0) ++failed;
          }
        } else {
          soci::session sql(db.pool());
          while (next++ < orders) {
            try {
              const auto now = static_cast<std::int64_t>(::time(nullptr));
              korva::server::WriteTx tx(sql, db.dialect());
              deal::write_order(tx, store,
                                deal::OrderWrite{.request = request,
                                                 .deal = resolved,
                                                 .result = result,
                                                 .staff = staff,
                                                 .operator_id = 1,
                                                 .timezone = "Asia/Shanghai"},
                                now);
              tx.commit();
            } catch (const std::exception&) {
              ++failed;
            }
          }
        }
      });
    }
    for (auto& thread : threads) thread.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    if (failed.load() > 0) std::fprintf(stderr, "%d orders failed\n", failed.load());
    return orders / seconds;
  };

  std::printf("5-line member trade, %d connections, %d orders a round\n", kConnections, orders);
  std::printf("%-6s %14s %14s %8s\n", "round", "HTTP orders/s", "writes/s", "ratio");
  std::vector<double> ratios;
  for (int round = 1; round <= rounds; ++round) {
    const double over_http = run_side(true);
    const double direct = run_side(false);
    ratios.push_back(direct / over_http);
    std::printf("%-6d %14.1f %14.1f %8.2f\n", round, over_http, direct, direct / over_http);
  }
  std::printf("median ratio (goal <= 2): %.2f\n", percentile(ratios, 0.5));

  const auto pricing = trade(50, false);
  std::vector<double> samples;
  for (int round = -20; round < pricing_rounds; ++round) {
    const auto t0 = Clock::now();
    const auto answer = http.post("/api/store/deal/normal", pricing);
    const auto t1 = Clock::now();
    if (!answer.is_object() || answer.value("code", -1) != 0) {
      std::cerr << "pricing failed: " << answer.dump() << "\n";
      break;
    }
    if (round >= 0) samples.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  if (!samples.empty()) {
    std::printf(
        "pricing 50 lines over HTTP: p50 %.3f ms, p99 %.3f ms (goal on SQLite: p99 < 10 ms)\n",
        percentile(samples, 0.5), percentile(samples, 0.99));
  }
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
  std::filesystem::remove_all(dir);
  return 0;
}
