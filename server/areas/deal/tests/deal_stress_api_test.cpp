// Deals under load: 2,000 random seeded sales keep every ledger equal to its figure; 16
// clients on two server processes sharing one database sell the last units and spend one
// member's balance without going below zero; a server killed with SIGKILL during 500
// concurrent submissions leaves only complete orders, every acknowledged one among them.
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "deal_api_fixture.hpp"

namespace korva::apitest {
namespace {

// Adds direct HTTP and database helpers so tests can drive several server processes and threads at
// once.
class DealStress : public DealApiTest {
 protected:
  // A POST of a deal to `base` with the admin's token and an optional key.
  HttpResult send_to(const std::string& base, const nlohmann::json& body, const std::string& key) {
    std::vector<std::string> headers = {"Content-Type: application/json",
                                        "Expect:", "Authorization: Bearer " + admin_};
    // The Idempotency-Key header is added only for a non-empty key, so "" sends a keyless deal.
    if (!key.empty()) headers.push_back("Idempotency-Key: " + key);
    // Each call builds its own HttpClient, so each thread's request has its own client.
    return HttpClient(base).send("POST", kNormal, body.dump(), headers);
  }

  // Writes the setting straight into store_settings for store 1 with a plain INSERT, bypassing the
  // setting API.
  void set_setting(const std::string& name, const std::string& value) {
    const auto sql = database();
    *sql << "INSERT INTO store_settings (store_id, name, value, updated_at) VALUES (1, :name, "
            ":value, 0)",
        soci::use(name), soci::use(value);
  }
};

TEST_F(DealStress, RandomSalesKeepEveryLedgerEqualToItsFigure) {
  // Stocks of 100000 cannot run out: at most 3 lines × 3 units × 2000 sales = 18000 of one good.
  const std::vector<std::int64_t> goods = {item(1, "机油", "50", 100000, "45"),
                                           item(1, "雨刷", "19.99", 100000),
                                           item(1, "玻璃水", "0.01", 100000)};
  const std::vector<std::int64_t> services = {item(2, "洗车", "30"), item(2, "打蜡", "88.88")};
  grade("金卡", "8.5");
  // Three grades with different rules: 储值卡 carries balance_only, and 快捷 is limited by item_limit
  // to the first service.
  grade("储值卡", "7", {{"balance_only", 1}});
  grade("快捷", "9", {{"item_limit", 1}, {"product_ids", {services[0]}}});
  const auto members = this->members({{"甲", "13700000001", "金卡", 500},
                                      {"乙", "13700000002", "储值卡", 300.33},
                                      {"丙", "13700000003", "快捷", 1000},
                                      {"丁", "13700000004", "", 0.01},
                                      {"戊", "13700000005", "", 50}});
  points_rules({{"is_enable", 1},
                {"apply_card", 1},
                {"consume", 2},
                {"deduct_card", 1},
                {"wemall", 1},
                {"cash_enable", 1},
                {"cash_rate", 30}});

  // A fixed seed makes every run on a given standard library replay the same 2,000 sales.
  std::mt19937 rng(20261217);
  // pick(n) draws uniformly from 0 to n − 1, so n must be at least 1.
  const auto pick = [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
  };
  int accepted = 0;
  for (int sale = 1; sale <= 2000; ++sale) {
    nlohmann::json lines = nlohmann::json::array();
    const auto count_lines = 1 + pick(3);
    for (std::size_t i = 0; i < count_lines; ++i) {
      const bool service = pick(2) == 0;
      const auto id = service ? services[pick(services.size())] : goods[pick(goods.size())];
      auto l = line(id, static_cast<std::int64_t>(1 + pick(3)));
      // About one line in six gets a custom price from 0.10 to 4999.99, such as "1234.57".
      if (pick(6) == 0) {
        l["is_custom_price"] = true;
        l["price"] = std::to_string(pick(5000)) + "." + std::to_string(10 + pick(90));
      }
      lines.push_back(l);
    }
    // One draw more than the member count: the extra value, members.size(), means a walk-in.
    const auto who = pick(members.size() + 1);
    const auto member = who == members.size() ? walk_in() : member_ref(members[who]);
    // Each sale randomly asks for points as cash and carries an order discount such as "2.35".
    const auto body =
        normal(lines, member, true,
               {{"use_integral", pick(2)},
                {"change_give", std::to_string(pick(4)) + "." + std::to_string(10 + pick(90))}});
    // A distinct key per sale, so no sale is answered as a repeat of another.
    const auto answer = deal(kNormal, body, "random-sale-" + std::to_string(sale));
    // ASSERT ends the test at the first refusal, since every random sale must be accepted.
    ASSERT_EQ(answer["code"], 0) << body.dump() << " -> " << answer.dump();
    ++accepted;
    // Every 250 sales the ledgers and per-order sums are checked; the order count equals the sale
    // number only because none was refused.
    if (sale % 250 == 0) {
      SCOPED_TRACE(sale);
      expect_ledgers_conserve();
      EXPECT_EQ(count("orders"), sale);
      // Every order's reductions and payments add up to its total.
      EXPECT_EQ(scalar("SELECT COUNT(*) FROM orders WHERE total_original_cents <> deduct_cents + "
                       "grade_discount_cents + change_give_cents + coupon_discount_cents + "
                       "integral_deduct_cents + balance_cents + card_deduct_cents + pay_cents"),
                0);
      // No order may carry a negative payment, balance or points deduction, or lack an order
      // number.
      EXPECT_EQ(scalar("SELECT COUNT(*) FROM orders WHERE pay_cents < 0 OR balance_cents < 0 OR "
                       "integral_deduct_cents < 0 OR order_number IS NULL"),
                0);
      // The order's balance and points add up to the movements under it.
      EXPECT_EQ(scalar("SELECT COALESCE(SUM(balance_cents), 0) FROM orders"),
                -scalar("SELECT COALESCE(SUM(amount_cents), 0) FROM member_balance_movements "
                        "WHERE source_type = 'order'"));
      // Per order, points earned minus points used must sum to the order-sourced points movements.
      EXPECT_EQ(scalar("SELECT COALESCE(SUM(integral_earned - integral_used), 0) FROM orders"),
                scalar("SELECT COALESCE(SUM(amount), 0) FROM member_points_movements WHERE "
                       "source_type = 'order'"));
    }
  }
  EXPECT_EQ(accepted, 2000);
}

// Six units at 25.00 and a balance of 100.00, contended by 16 clients on two server processes.
TEST_F(DealStress, SixteenClientsOnTwoServersSellTheLastUnits) {
  const auto oil = item(1, "机油", "25", 6);
  set_setting("sell_below_zero", "0");
  const auto member = members({{"甲", "13700000001", "", 100}}).at(0);
  ServerProcess beside;
  beside.start_beside(server_);
  const std::vector<std::string> bases = {server_.base(), beside.base()};

  std::atomic<int> successes{0};
  std::atomic<int> sold_out{0};
  std::atomic<int> unexpected{0};
  std::mutex failures_mutex;
  std::vector<std::string> failures;
  std::vector<std::thread> clients;
  // Clients alternate between the two servers by c % 2, eight on each.
  for (int c = 0; c < 16; ++c) {
    clients.emplace_back([&, c] {
      const auto body = normal({line(oil)}, member_ref(member), true);
      // At most 200 attempts per client bound the loop if neither refusal ever arrives.
      for (int attempt = 0; attempt < 200; ++attempt) {
        const auto result = send_to(bases[c % 2], body, "");
        const auto answer = nlohmann::json::parse(result.body, nullptr, false);
        // An unparsable body counts as unexpected and ends that client.
        if (answer.is_discarded()) {
          ++unexpected;
          return;
        }
        const auto code = answer.value("code", -1);
        const auto msg = answer.value("msg", std::string());
        if (code == 0) {
          ++successes;
          continue;  // buy again
        }
        // A stock refusal ends the client, so all 16 clients finish this way once the six units
        // are gone.
        if (code == 422 && msg.find("库存不足") != std::string::npos) {
          ++sold_out;
          return;
        }
        // A balance refusal means another till spent it between pricing and writing, so the client
        // tries again.
        if (code == 422 && msg == "会员余额不足") continue;  // another till spent it: price again
        const std::lock_guard lock(failures_mutex);
        failures.push_back(result.body);
        ++unexpected;
        return;
      }
    });
  }
  for (auto& client : clients) client.join();
  beside.stop();
  EXPECT_EQ(unexpected.load(), 0) << (failures.empty() ? "" : failures.front());
  EXPECT_EQ(successes.load(), 6);  // the stock allows six
  EXPECT_EQ(sold_out.load(), 16);
  EXPECT_EQ(scalar("SELECT stock FROM products WHERE id = " + std::to_string(oil)), 0);
  // 100.00 of balance for 6 × 25.00: the balance paid 100.00, the payment method 50.00.
  EXPECT_EQ(scalar("SELECT balance_cents FROM members WHERE id = " + std::to_string(member)), 0);
  EXPECT_EQ(scalar("SELECT SUM(balance_cents) FROM orders"), 10000);
  EXPECT_EQ(scalar("SELECT SUM(pay_cents) FROM orders"), 5000);
  EXPECT_EQ(count("orders"), 6);
  expect_ledgers_conserve();
}

TEST_F(DealStress, KilledDuringSubmissionsLeavesOnlyCompleteOrders) {
  const auto oil = item(1, "机油", "10", 100000);
  const auto member = members({{"甲", "13700000001", "", 100000}}).at(0);
  // 500 numbers handed out through next++, each taken by exactly one client thread.
  constexpr int kTotal = 500;
  std::atomic<int> next{0};
  std::atomic<int> acked_count{0};
  std::mutex acked_mutex;
  std::map<std::string, std::int64_t> acked;  // key -> order id
  const auto base = server_.base();
  std::vector<std::thread> clients;
  for (int c = 0; c < 16; ++c) {
    clients.emplace_back([&, c] {
      for (int n = next++; n < kTotal; n = next++) {
        // Keys combine the sale number and the client, so each is unique.
        const auto key = "crash-" + std::to_string(n) + "-" + std::to_string(c);
        // Even numbers sell to the member, odd ones to walk-ins.
        const auto who = n % 2 == 0 ? member_ref(member) : walk_in();
        const auto result = send_to(base, normal({line(oil)}, who, true), key);
        const auto answer = nlohmann::json::parse(result.body, nullptr, false);
        // Any non-200 status or unparsable body is taken as the server being gone, and the client
        // stops.
        if (result.status != 200 || answer.is_discarded()) return;  // the server is gone
        if (answer.value("code", -1) != 0) continue;
        const std::lock_guard lock(acked_mutex);
        acked[key] = answer["data"]["order_id"].get<std::int64_t>();
        ++acked_count;
      }
    });
  }
  // Waits until 120 orders are acknowledged or all numbers are handed out, so the kill lands
  // mid-stream.
  while (acked_count.load() < 120 && next.load() < kTotal) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));  // polls the clients' progress
  }
  server_.kill_now();
  for (auto& client : clients) client.join();
  // The check needs at least one acknowledged order.
  ASSERT_GT(acked.size(), 0u);

  // The database session is reopened after the relaunch before it is queried.
  server_.relaunch();
  reconnect();
  // Every acknowledged order exists, complete.
  for (const auto& [key, id] : acked) {
    const auto order = std::to_string(id);
    ASSERT_EQ(
        scalar("SELECT COUNT(*) FROM orders WHERE order_number IS NOT NULL AND id = " + order), 1)
        << key;
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM order_lines WHERE order_id = " + order), 1);
  }
  // No order lacks any of its rows.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM orders o WHERE o.order_number IS NULL OR NOT EXISTS "
                   "(SELECT 1 FROM order_lines l WHERE l.order_id = o.id) OR NOT EXISTS (SELECT 1 "
                   "FROM stock_documents d WHERE d.source_type = 'order' AND d.source_id = o.id) "
                   "OR NOT EXISTS (SELECT 1 FROM product_sales_movements s WHERE s.source_type = "
                   "'order' AND s.source_id = o.id)"),
            0);
  // Each member order is paid from the 100000 balance, so each must have a balance movement.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM orders o WHERE o.member_id IS NOT NULL AND NOT EXISTS "
                   "(SELECT 1 FROM member_balance_movements b WHERE b.source_type = 'order' AND "
                   "b.source_id = o.id)"),
            0);
  expect_ledgers_conserve();
  // A retry of an acknowledged key answers its order; the server takes new sales.
  const auto& [key, id] = *acked.begin();
  const auto again =
      deal(kNormal,
           normal({line(oil)}, (std::stoi(key.substr(6)) % 2 == 0) ? member_ref(member) : walk_in(),
                  true),
           key);
  EXPECT_EQ(again["code"], 0) << again.dump();
  EXPECT_EQ(again["data"]["order_id"], id);
  // A new keyless sale proves the relaunched server still accepts orders.
  EXPECT_EQ(deal(kNormal, normal({line(oil)}, walk_in(), true))["code"], 0);
}

}  // namespace
}  // namespace korva::apitest
