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
#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "areas/deal/deal_inputs.hpp"
#include "areas/deal/order_writer.hpp"
#include "bench_http.hpp"
#include "bench_server.hpp"
#include "bench_stats.hpp"
#include "core/trusted_scopes.hpp"
#include "db/database.hpp"

namespace {

using korva::server::Database;
using korva::server::StoreScope;
using korva::server::TrustedScopes;
namespace deal = korva::server::deal;
using korva::bench::percentile;
using Http = korva::bench::BenchHttp;
using Clock = std::chrono::steady_clock;

constexpr int kConnections = 16;

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"deal submission against its writes"};
  std::string binary;
  std::string db_url;
  int orders = 400;
  int rounds = 3;
  int pricing_rounds = 400;
  app.add_option("--server", binary, "korva-server binary")->required();
  app.add_option("--db", db_url, "postgresql://… (default: SQLite in a temporary data directory)");
  app.add_option("--orders", orders, "orders per round and side");
  app.add_option("--rounds", rounds, "alternating rounds");
  app.add_option("--pricing", pricing_rounds, "measured pricing requests");
  CLI11_PARSE(app, argc, argv);

  auto seeded_server = korva::bench::BenchServer::seed(binary, db_url, "deal");
  if (!seeded_server) {
    std::cerr << seeded_server.error() << "\n";
    return 1;
  }
  auto& server = **seeded_server;
  if (auto served = server.serve(8); !served) {
    std::cerr << served.error() << "\n";
    return 1;
  }
  const std::string& base = server.base();
  const std::string& token = server.token();
  Http http(base);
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
  auto pool = Database::open(server.url(), kConnections);
  if (!pool) {
    std::cerr << pool.error() << "\n";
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
  return 0;
}
