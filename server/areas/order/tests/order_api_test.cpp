// Orders over HTTP on a spawned korva-server (SQLite and PostgreSQL): the list's searches,
// day ranges in the store's zone and paging, masking, other stores' and brands' ids, refunds
// that take back every effect once (read back from the ledgers, each compensating row naming
// its original), refunds racing on one and on two server processes, deletion of refunded
// orders, random refunds between random sales with every ledger checked, and cloud reprints.
#include <atomic>
#include <fstream>
#include <random>
#include <thread>

#include "areas/deal/tests/deal_api_fixture.hpp"

namespace korva::apitest {
namespace {

// sell sends bodies with a products list to the normal deal route. Bodies without one, such as the
// quick amount {"price": "12.5"}, go to the fast route.
constexpr const char* kNormal = "/api/store/deal/normal";
constexpr const char* kFast = "/api/store/deal/fastConsume";

// Order helpers on top of the deal fixture, whose sales create every order these tests read.
class OrderApi : public DealApiTest {
 protected:
  // Returns the new order id, or 0 when the answer has no order_id. Callers use the 0 to tell a
  // failed sale.
  std::int64_t sell(const nlohmann::json& body, const std::string& token = {}) {
    const auto done = ok(body.contains("products") ? kNormal : kFast, body, token);
    return done.value("order_id", std::int64_t{0});
  }

  // Posts with the admin token unless another is given. It returns the whole answer, so tests can
  // check refusal codes as well as success.
  nlohmann::json refund(std::int64_t id, const std::string& token = {}) {
    return post("/api/store/order/refund", {{"id", id}}, token.empty() ? admin_ : token);
  }

  // Every compensating row names a movement of the same table, of the opposite amount.
  void expect_compensations_point_at_originals() {
    // For each table and its signed amount column, this counts compensating rows whose original is
    // missing, is not the exact negation (+300 against -300), or belongs to another source. A
    // non-zero count fails with the table named.
    for (const auto& [table, amount] : std::vector<std::pair<std::string, std::string>>{
             {"member_balance_movements", "amount_cents"},
             {"member_points_movements", "amount"},
             {"product_sales_movements", "quantity"},
             {"member_card_movements", "amount"}}) {
      EXPECT_EQ(scalar("SELECT COUNT(*) FROM " + table + " c LEFT JOIN " + table +
                       " o ON o.id = c.reverses_id WHERE c.reverses_id IS NOT NULL AND (o.id IS "
                       "NULL OR o." +
                       amount + " <> -c." + amount + " OR o.source_id <> c.source_id)"),
                0)
          << table;
    }
    // Stock movements keep a positive quantity and a direction. A compensation must therefore have
    // the same quantity and the other direction, not a negated amount.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM stock_movements c LEFT JOIN stock_movements o ON o.id = "
                     "c.reverses_id WHERE c.reverses_id IS NOT NULL AND (o.id IS NULL OR "
                     "o.quantity <> c.quantity OR o.direction = c.direction)"),
              0);
    // Member totals carry three figures per row, and each must be the negation of the original's.
    EXPECT_EQ(
        scalar("SELECT COUNT(*) FROM member_total_movements c LEFT JOIN "
               "member_total_movements o ON o.id = c.reverses_id WHERE c.reverses_id IS NOT "
               "NULL AND (o.id IS NULL OR o.consume_cents <> -c.consume_cents OR "
               "o.consume_times <> -c.consume_times OR o.recharge_cents <> -c.recharge_cents)"),
        0);
  }

  void expect_commissions_conserve() {
    // Every refunded order's commissions net to zero; others keep theirs.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM orders o WHERE o.refunded_at IS NOT NULL AND (SELECT "
                     "COALESCE(SUM(commission_cents), 0) + COALESCE(SUM(performance_cents), 0) "
                     "FROM commission_records c WHERE c.order_id = o.id) <> 0"),
              0);
    // Commission rows of a kind other than 'deal' may exist only under refunded orders, so
    // reversal rows never touch orders that still stand.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM commission_records c JOIN orders o ON o.id = c.order_id "
                     "WHERE o.refunded_at IS NULL AND c.kind <> 'deal'"),
              0);
  }

  // Creates an active staff account named after the mobile's last four digits and returns its
  // login token. The permissions given decide which routes answer 403.
  std::string token_of(const std::string& mobile, const nlohmann::json& permissions) {
    ok("/api/store/staff/form", {{"name", "员工" + mobile.substr(7)},
                                 {"mobile", mobile},
                                 {"password", "staff-pass-1"},
                                 {"status", 1},
                                 {"permissions", permissions}});
    return login(mobile, "staff-pass-1");
  }
};

// Four orders are made one after another, so newest first lists d, c, b, a.
TEST_F(OrderApi, ListSearchesPagesAndFiltersByMember) {
  const auto wash = item(2, "洗车", "30");
  const auto oil = item(1, "机油", "50", 10);
  const auto ids = members({{"张三", "13700000001", "", 0}, {"李四", "13700000002", "", 0}});
  const auto a = sell(normal({line(wash)}, member_ref(ids[0]), true));
  const auto b = sell(normal({line(oil, 2)}, member_ref(ids[1]), true));
  const auto c = sell(normal({line(wash)}, {{"name", "王五"}, {"mobile", "13900000003"}}, true));
  // A quick amount with no lines and no customer. It matches no search by mobile or name.
  const auto d = sell({{"price", "12.5"}, {"submit", true}, {"payment", {{"id", 1}}}});
  ASSERT_TRUE(a && b && c && d);
  const auto number_of = [&](std::int64_t id) {
    return ok("/api/store/order/detail", {{"id", id}})["order_number"].get<std::string>();
  };

  struct Case {
    const char* what;
    nlohmann::json body;
    std::vector<std::int64_t> ids;
  };
  // Each case fixes the list order and, through its size, the total. "0000000" is shorter than a
  // mobile, so it is a contains match and also finds the walk-in's typed 13900000003. "%" is
  // escaped, so it finds no name. The member filter alone returns only a.
  const std::vector<Case> cases = {
      {"everything, newest first", nlohmann::json::object(), {d, c, b, a}},
      {"whole mobile", {{"searchType", "mobile"}, {"words", "13700000002"}}, {b}},
      {"part of a mobile", {{"searchType", "mobile"}, {"words", "0000000"}}, {c, b, a}},
      {"walk-in by the typed name", {{"searchType", "name"}, {"words", "王"}}, {c}},
      {"name", {{"searchType", "name"}, {"words", "张三"}}, {a}},
      {"order number", {{"searchType", "order_no"}, {"words", number_of(b)}}, {b}},
      {"a sign of a LIKE pattern is a plain character",
       {{"searchType", "name"}, {"words", "%"}},
       {}},
      {"the member detail's orders", {{"member_id", ids[0]}, {"page", 1}, {"pageSize", 10}}, {a}},
  };
  for (const auto& test : cases) {
    auto body = test.body;
    body["total"] = 0;  // the screen sends these too
    body["showTotal"] = true;
    const auto page = ok("/api/store/order/list", body);
    std::vector<std::int64_t> got;
    for (const auto& row : page["list"]) got.push_back(row["id"].get<std::int64_t>());
    EXPECT_EQ(got, test.ids) << test.what;
    EXPECT_EQ(page["total"], test.ids.size()) << test.what;
  }

  // Four orders at three a page leave only the oldest, a, on page 2, and the total stays 4. Page 9
  // starts past the total and gives an empty list.
  const auto second = ok("/api/store/order/list", {{"page", 2}, {"pageSize", 3}});
  ASSERT_EQ(second["list"].size(), 1U);
  EXPECT_EQ(second["list"][0]["id"], a);
  EXPECT_EQ(second["total"], 4);
  EXPECT_EQ(ok("/api/store/order/list", {{"page", 9}})["list"].size(), 0U);
  // An unknown search type is answered with 400 rather than ignored.
  EXPECT_EQ(post("/api/store/order/list", {{"searchType", "phone"}}, admin_)["code"], 400);

  // The row as the screen reads it.
  const auto row =
      ok("/api/store/order/list", {{"searchType", "order_no"}, {"words", number_of(b)}})["list"][0];
  EXPECT_EQ(row["type_name"], "项目消费");
  EXPECT_EQ(row["status_name"], "已完成");
  EXPECT_EQ(row["refund"], 0);
  EXPECT_EQ(row["member"]["name"], "李四");
  EXPECT_EQ(row["member"]["mobile"], "13700000002");
  EXPECT_EQ(row["products"][0]["product_name"], "机油");
  EXPECT_EQ(row["products"][0]["number"], 2);
  // Two oils at 50 each, as a two-decimal text.
  EXPECT_EQ(row["pay_amount"], "100.00");
}

TEST_F(OrderApi, DayRangesFollowTheStoresZoneAcrossMidnight) {
  const auto wash = item(2, "洗车", "30");
  // late is sold first. The update below then gives it the earlier of the two times.
  const auto late = sell(normal({line(wash)}, walk_in(), true));
  const auto early = sell(normal({line(wash)}, walk_in(), true));
  // 2026-03-01 23:59:59 and 2026-03-02 00:00:00 in Asia/Shanghai (UTC+8).
  {
    const auto sql = database();
    *sql << "UPDATE orders SET created_at = 1772380799 WHERE id = " + std::to_string(late);
    *sql << "UPDATE orders SET created_at = 1772380800 WHERE id = " + std::to_string(early);
  }
  const auto ids_in = [&](const std::string& from, const std::string& to) {
    std::vector<std::int64_t> got;
    const auto body = nlohmann::json{{"created_at", nlohmann::json::array({from, to})}};
    const auto page = ok("/api/store/order/list", body);
    for (const auto& row : page["list"]) {
      got.push_back(row["id"].get<std::int64_t>());
    }
    return got;
  };
  EXPECT_EQ(ids_in("2026-03-01", "2026-03-01"), std::vector<std::int64_t>{late});
  EXPECT_EQ(ids_in("2026-03-02", "2026-03-02"), std::vector<std::int64_t>{early});
  // Newest first, so early, which has the later time, leads.
  EXPECT_EQ(ids_in("2026-03-01", "2026-03-02"), (std::vector<std::int64_t>{early, late}));
  // The screen's range picker sends times; the date part counts.
  EXPECT_EQ(ids_in("2026-03-02 00:00:00", "2026-03-02 23:59:59"), std::vector<std::int64_t>{early});
  EXPECT_TRUE(ids_in("2026-02-28", "2026-02-28").empty());
  // The detail gives the time back in the store's zone as the same local second that was written.
  EXPECT_EQ(ok("/api/store/order/detail", {{"id", late}})["created_at"], "2026-03-01 23:59:59");
}

TEST_F(OrderApi, MobilesAreMaskedWithoutThePhoneKey) {
  const auto wash = item(2, "洗车", "30");
  const auto member = members({{"张三", "13700000001", "", 0}}).at(0);
  const auto id = sell(normal({line(wash)}, member_ref(member), true));
  const auto cashier = login_as_cashier();  // order:detail, no member:phone
  const auto list = ok("/api/store/order/list", nlohmann::json::object(), cashier);
  EXPECT_EQ(list["list"][0]["member"]["mobile"], "****");
  EXPECT_EQ(ok("/api/store/order/detail", {{"id", id}}, cashier)["member"]["mobile"], "****");
  // Without the key only a whole number finds anyone: no guessing digit by digit.
  EXPECT_EQ(ok("/api/store/order/list", {{"searchType", "mobile"}, {"words", "1370000"}},
               cashier)["total"],
            0);
  EXPECT_EQ(ok("/api/store/order/list", {{"searchType", "mobile"}, {"words", "13700000001"}},
               cashier)["total"],
            1);
  // The admin holds the phone key and sees the mobile unmasked.
  EXPECT_EQ(ok("/api/store/order/detail", {{"id", id}})["member"]["mobile"], "13700000001");
  // The cashier may not refund.
  EXPECT_EQ(refund(id, cashier)["code"], 403);
}

TEST_F(OrderApi, OtherStoresAndBrandsOrdersAreNotFound) {
  const auto wash = item(2, "洗车", "30");
  const auto id = sell(normal({line(wash)}, walk_in(), true));
  // A store of another brand. The branch below is the admin's own brand but another store, and
  // both must answer as if the order did not exist.
  const auto other = register_store("别家店", "13600000001", "other-pass-1");
  auto branch = login_as_admin();
  const auto branches = ok("/api/store/account/brand-stores", nlohmann::json::object(), branch);
  std::int64_t branch_id = 0;
  for (const auto& s : branches) {
    // The brand's non-main store is the branch. The token is switched to it before the checks.
    if (s["is_main"] == 0) branch_id = s["id"].get<std::int64_t>();
  }
  ASSERT_NE(branch_id, 0);
  ASSERT_EQ(post("/api/store/account/switch-store", {{"store_id", branch_id}}, branch)["code"], 0);
  for (const auto& token : {other, branch}) {
    // Every route taking an order id answers 404 with the same message, so neither store can tell
    // another store's id from a missing one.
    for (const char* path : {"/api/store/order/detail", "/api/store/order/refund",
                             "/api/store/order/destroy", "/api/store/order/print"}) {
      const auto answer = post(path, {{"id", id}}, token);
      EXPECT_EQ(answer["code"], 404) << path;
      EXPECT_EQ(answer["msg"], "订单不存在") << path;
    }
    // Neither store's list counts the order.
    EXPECT_EQ(ok("/api/store/order/list", nlohmann::json::object(), token)["total"], 0);
  }
  // None of the refund attempts from the other stores marked the order.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM orders WHERE refunded_at IS NOT NULL"), 0);
}

TEST_F(OrderApi, RefundTakesBackEveryEffectOnceAndKeepsEarnedPoints) {
  const auto oil = item(1, "机油", "50", 6);
  const auto wash = item(2, "洗车", "30");
  const auto member = members({{"张三", "13700000001", "", 400}}).at(0);
  // Points are on, with cash deduction at a rate of 100. The second sale below uses this through
  // use_integral.
  points_rules({{"is_enable", 1},
                {"apply_card", 1},
                {"consume", 1},
                {"deduct_card", 1},
                {"wemall", 1},
                {"cash_enable", 1},
                {"cash_rate", 100}});
  const auto job = ok("/api/store/job/form", {{"name", "洗车工"}})["id"].get<std::int64_t>();
  const auto staff = ok("/api/store/staff/form", {{"name", "小王"},
                                                  {"mobile", "13700000009"},
                                                  {"password", "staff-pass-1"},
                                                  {"job_id", job},
                                                  {"status", 1}})["id"]
                         .get<std::int64_t>();
  // A 10% commission for the job on the wash. The order's two washes at 30.00 credit 6.00 to the
  // staff, as checked below.
  ok("/api/store/commission/form", {{"configurable_type", 2},
                                    {"configurable_id", wash},
                                    {"configs",
                                     {{{"job_id", job},
                                       {"type", 2},
                                       {"rate", 10},
                                       {"fixed_amount", 0},
                                       {"deduct_cost", 0},
                                       {"appoint_type", 2},
                                       {"appoint_value", 0}}}}});
  const nlohmann::json staffs = {{{"id", staff}, {"is_appoint", 0}, {"is_manual", 0}}};
  const auto m = std::to_string(member);
  // A snapshot of every figure a refund touches: the member's balance, points and consume totals,
  // the oil's stock and sales count, the wash's sales count, and the staff's commission sum.
  const auto figures = [&] {
    return std::vector<long long>{
        scalar("SELECT balance_cents FROM members WHERE id = " + m),
        scalar("SELECT integral FROM members WHERE id = " + m),
        scalar("SELECT total_consume_cents FROM members WHERE id = " + m),
        scalar("SELECT total_consume_times FROM members WHERE id = " + m),
        scalar("SELECT stock FROM products WHERE id = " + std::to_string(oil)),
        scalar("SELECT sales_count FROM products WHERE id = " + std::to_string(oil)),
        scalar("SELECT sales_count FROM products WHERE id = " + std::to_string(wash)),
        scalar("SELECT COALESCE(SUM(commission_cents), 0) FROM commission_records WHERE "
               "staff_id = " +
               std::to_string(staff))};
  };

  // 250.00 from the balance earns 250 points; the second sale spends them as 2.50 and pays
  // the rest from the balance.
  sell(normal({line(oil, 5)}, member_ref(member), true));
  const auto before = figures();
  // Points are compared separately, because the refund returns spent points but keeps earned ones.
  const auto points_before = before[1];
  const auto id = sell(
      normal({line(wash, 2, staffs), line(oil)}, member_ref(member), true, {{"use_integral", 1}}));
  const auto order = ok("/api/store/order/detail", {{"id", id}});
  ASSERT_GT(order["integral"].get<std::int64_t>(), 0) << order.dump();
  const auto earned = order["integral_earned"].get<std::int64_t>();
  EXPECT_EQ(order["products"][0]["staffs"][0]["staff_name"], "小王");
  EXPECT_EQ(order["products"][0]["staffs"][0]["commission"], "6.00");
  // The sale must change the snapshot, or the equality after the refund would prove nothing.
  EXPECT_NE(figures(), before);

  const auto done = refund(id);
  ASSERT_EQ(done["code"], 0) << done.dump();
  auto after = figures();
  // Everything back but the points the sale earned, which stay.
  EXPECT_EQ(after[1], points_before + earned);
  // After the refund the points differ only by what the sale earned. Resetting that entry lets the
  // whole snapshot be compared.
  after[1] = points_before;
  EXPECT_EQ(after, before);
  expect_ledgers_conserve();
  expect_compensations_point_at_originals();
  expect_commissions_conserve();

  const auto refunded = ok("/api/store/order/detail", {{"id", id}});
  EXPECT_EQ(refunded["refund"], 1);
  EXPECT_EQ(refunded["status_name"], "已退款");
  EXPECT_FALSE(refunded["refund_at"].get<std::string>().empty());

  // A second refund is refused and writes nothing.
  const auto rows = written();
  // The written-row count must be unchanged afterwards, because the refusal comes at the refund
  // mark before any ledger write.
  const auto again = refund(id);
  EXPECT_EQ(again["code"], 422);
  EXPECT_EQ(again["msg"], "订单已退款");
  EXPECT_EQ(written(), rows);
  EXPECT_EQ(figures()[0], before[0]);

  // A quick amount paid from the balance comes back as well.
  const auto quick = sell({{"price", "20"},
                           {"submit", true},
                           {"member", member_ref(member)},
                           {"payment", {{"id", 1}}}});
  const auto balance = scalar("SELECT balance_cents FROM members WHERE id = " + m);
  ASSERT_EQ(refund(quick)["code"], 0);
  // The 20.00 paid from the balance returns as 2000 cents.
  EXPECT_EQ(scalar("SELECT balance_cents FROM members WHERE id = " + m), balance + 2000);
  expect_ledgers_conserve();
  expect_compensations_point_at_originals();
}

TEST_F(OrderApi, OnlyRefundedOrdersAreDeletedAndLedgersStillConserve) {
  const auto oil = item(1, "机油", "50", 5);
  const auto member = members({{"张三", "13700000001", "", 100}}).at(0);
  const auto id = sell(normal({line(oil)}, member_ref(member), true));
  // Destroy is refused with 422 before a refund, since only refunded orders may be deleted.
  const auto early = post("/api/store/order/destroy", {{"id", id}}, admin_);
  EXPECT_EQ(early["code"], 422);
  EXPECT_EQ(early["msg"], "只能删除已退款的订单");
  ASSERT_EQ(refund(id)["code"], 0);
  EXPECT_EQ(post("/api/store/order/destroy", {{"id", id}}, admin_)["code"], 0);
  // The deleted order leaves the list and the detail, and a second destroy answers 404.
  EXPECT_EQ(ok("/api/store/order/list", nlohmann::json::object())["total"], 0);
  EXPECT_EQ(post("/api/store/order/detail", {{"id", id}}, admin_)["msg"], "订单不存在");
  EXPECT_EQ(post("/api/store/order/destroy", {{"id", id}}, admin_)["code"], 404);
  EXPECT_EQ(count("orders"), 1);  // soft delete: the row stays for its ledgers
  // The member's starting 100 yuan is whole again. The refund returned the balance payment, and
  // the delete changed no ledger.
  EXPECT_EQ(scalar("SELECT balance_cents FROM members WHERE id = " + std::to_string(member)),
            10000);
  expect_ledgers_conserve();
}

// Refunds of the card deals: top-ups, card sales, card uses and points exchanges.
class CardOrderRefund : public OrderApi {
 protected:
  static constexpr const char* kApply = "/api/store/deal/applyCard";

  // Builds an applyCard body with every field the screen sends, left empty. update replaces whole
  // top-level keys, so a nested form in extra must be given complete.
  static nlohmann::json apply(const std::string& mode, std::int64_t member,
                              const nlohmann::json& extra) {
    nlohmann::json body = {{"member", member_ref(member)},
                           {"payment", {{"id", 1}, {"name", "现金"}}},
                           {"type", mode},
                           {"amount_form", {{"amount", ""}, {"price", ""}}},
                           {"times_form", {{"price", ""}, {"products", nlohmann::json::array()}}},
                           {"card_id", 0},
                           {"pay_amount", 0},
                           {"submit", true},
                           {"images", nlohmann::json::array()},
                           {"remark", ""}};
    body.update(extra);
    return body;
  }

  std::int64_t order_of(const nlohmann::json& done) {
    return done.value("order_id", std::int64_t{0});
  }

  long long figure(const std::string& column, std::int64_t member) {
    return scalar("SELECT " + column + " FROM members WHERE id = " + std::to_string(member));
  }

  // Count-type card items (number_type 1) must equal the sum of their movements. Each card's own
  // count must equal the sum of its movements with no item. Then the general ledger checks run.
  void expect_cards_conserve() {
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM member_card_items i WHERE i.number_type = 1 AND "
                     "i.current_number <> (SELECT COALESCE(SUM(amount), 0) FROM "
                     "member_card_movements m WHERE m.member_card_item_id = i.id)"),
              0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM member_cards c WHERE c.current_number <> (SELECT "
                     "COALESCE(SUM(amount), 0) FROM member_card_movements m WHERE "
                     "m.member_card_id = c.id AND m.member_card_item_id IS NULL)"),
              0);
    expect_ledgers_conserve();
    expect_compensations_point_at_originals();
  }
};

TEST_F(CardOrderRefund, TopUpIsTakenBackUnlessSpent) {
  points_rules({{"is_enable", 1}, {"apply_card", 1}, {"consume", 1}, {"deduct_card", 1}});
  const auto member = members({{"甲", "13700000001", "", 0}}).at(0);
  const auto wash = item(2, "洗车", "30");
  // Mode "2" is the top-up: 900 paid for 1000 credited.
  const auto topped = order_of(
      ok(kApply, apply("2", member, {{"amount_form", {{"amount", 1000}, {"price", 900}}}})));
  ASSERT_NE(topped, 0);
  const auto detail = ok("/api/store/order/detail", {{"id", topped}});
  EXPECT_EQ(detail["type_name"], "充值");
  ASSERT_EQ(detail["recharge_products"].size(), 1U);
  EXPECT_EQ(detail["recharge_products"][0]["product"]["price"], "1000.00");
  EXPECT_EQ(detail["recharge_products"][0]["number"], 1);
  const auto points = figure("integral", member);  // 900 earned at 1 yuan a point
  // The refund takes back the whole 1000 credited, leaving the balance and the recharge total at
  // zero.
  ASSERT_EQ(refund(topped)["code"], 0);
  EXPECT_EQ(figure("balance_cents", member), 0);
  EXPECT_EQ(figure("total_recharge_cents", member), 0);
  EXPECT_EQ(figure("integral", member), points);  // earned points stay

  // A second top-up partly spent since cannot be taken back: nothing changes.
  const auto again = order_of(
      ok(kApply, apply("2", member, {{"amount_form", {{"amount", 100}, {"price", 100}}}})));
  // After 100 topped up and 30.00 spent, 70.00 remains. That is less than the 100 the refund must
  // take back, so the refund is refused and writes nothing.
  sell(normal({line(wash)}, member_ref(member), true));  // 30.00 from the balance
  const auto rows = written();
  const auto refused = refund(again);
  EXPECT_EQ(refused["code"], 422);
  EXPECT_EQ(refused["msg"], "会员余额不足，充值金额已被使用，无法退单");
  EXPECT_EQ(written(), rows);
  EXPECT_EQ(ok("/api/store/order/detail", {{"id", again}})["refund"], 0);
  expect_cards_conserve();
}

TEST_F(CardOrderRefund, CardSalesCountTopUpsUsesAndExchanges) {
  points_rules({{"is_enable", 1}, {"apply_card", 1}, {"consume", 1}, {"deduct_card", 1}});
  const auto wash = item(2, "洗车", "30");
  const auto wax = item(2, "打蜡", "80");
  const auto member = members({{"甲", "13700000001", "", 0}}).at(0);
  // A count card of three washes and one wax, priced 100.
  const auto card =
      ok("/api/store/card/form",
         {{"type", 1},
          {"name", "洗车次卡"},
          {"price", 100},
          {"products",
           {{{"product_id", wash}, {"number", 3}}, {{"product_id", wax}, {"number", 1}}}}})["id"]
          .get<std::int64_t>();
  const auto held_of = [&](std::int64_t order) {
    return scalar("SELECT member_card_id FROM order_lines WHERE order_id = " +
                  std::to_string(order));
  };
  const auto left = [&](long long held, std::int64_t product) {
    return scalar("SELECT current_number FROM member_card_items WHERE member_card_id = " +
                  std::to_string(held) + " AND product_id = " + std::to_string(product));
  };
  const auto use_body = [&](long long held, std::int64_t product, int number) {
    return nlohmann::json{{"member", member_ref(member)},
                          {"products",
                           {{{"key", "k"},
                             {"id", product},
                             {"card_id", held},
                             {"number", number},
                             {"staffs", nlohmann::json::array()}}}},
                          {"payment", {{"id", 1}}},
                          {"card_id", held},
                          {"pay_amount", 0},
                          {"submit", true},
                          {"change_give", 0},
                          {"images", nlohmann::json::array()},
                          {"remark", ""}};
  };
  const auto use = [&](long long held, std::int64_t product, int number) {
    return ok("/api/store/deal/useCard", use_body(held, product, number));
  };

  // A card sold and refunded unused: its uses go and it ends.
  const auto sold =
      order_of(ok(kApply, apply("1", member, {{"card_id", card}, {"pay_amount", 100}})));
  // Mode "1" sells the card. held_of reads the member card recorded on the sale's line.
  const auto held = held_of(sold);
  ASSERT_GT(held, 0);
  ASSERT_EQ(refund(sold)["code"], 0);
  EXPECT_EQ(left(held, wash), 0);
  EXPECT_EQ(left(held, wax), 0);
  // valid_type 2 is set when the refund withdraws the card, ending it just before the refund time.
  EXPECT_EQ(scalar("SELECT valid_type FROM member_cards WHERE id = " + std::to_string(held)), 2);
  // Nothing can be used from it any more.
  EXPECT_EQ(post("/api/store/deal/useCard", use_body(held, wash, 1), admin_)["code"], 422);
  expect_cards_conserve();

  // Another sold and used once: its sale cannot be refunded; the use can, and gives the use
  // back; then the sale can.
  const auto second =
      order_of(ok(kApply, apply("1", member, {{"card_id", card}, {"pay_amount", 100}})));
  const auto card2 = held_of(second);
  // Using two washes leaves one of the three.
  const auto used = order_of(use(card2, wash, 2));
  ASSERT_NE(used, 0);
  EXPECT_EQ(left(card2, wash), 1);
  // The sale's refund is refused while a live use of the card exists. Refunding the use returns
  // its two washes, after which the sale's refund removes all three.
  const auto early = refund(second);
  EXPECT_EQ(early["code"], 422);
  EXPECT_EQ(early["msg"], "会员卡已使用，无法退单");
  ASSERT_EQ(refund(used)["code"], 0);
  EXPECT_EQ(left(card2, wash), 3);
  ASSERT_EQ(refund(second)["code"], 0);
  EXPECT_EQ(left(card2, wash), 0);
  expect_cards_conserve();

  // A count top-up ("充次") and its credited services.
  const auto counts =
      order_of(ok(kApply, apply("3", member,
                                {{"times_form",
                                  {{"price", "300"},
                                   {"products",
                                    {{{"product_id", wash}, {"name", "洗车"}, {"number", 3}},
                                     {{"product_id", wax}, {"name", "打蜡"}, {"number", 2}}}}}}})));
  // Mode "3" is the count top-up. Its detail lists one recharge entry per credited service, in the
  // order given.
  const auto detail = ok("/api/store/order/detail", {{"id", counts}});
  ASSERT_EQ(detail["recharge_products"].size(), 2U);
  EXPECT_EQ(detail["recharge_products"][1]["product"]["name"], "打蜡");
  EXPECT_EQ(detail["recharge_products"][1]["number"], 2);
  const auto card3 = held_of(counts);
  ASSERT_EQ(refund(counts)["code"], 0);
  EXPECT_EQ(left(card3, wash), 0);
  EXPECT_EQ(left(card3, wax), 0);
  expect_cards_conserve();

  // A points exchange: the points and the stock come back.
  const auto gift = ok("/api/store/product/form", {{"type", 1},
                                                   {"name", "毛巾"},
                                                   {"price", "20"},
                                                   {"stock", 10},
                                                   {"integral_switch", 1},
                                                   {"integral", 30}})["id"]
                        .get<std::int64_t>();
  const auto points = figure("integral", member);
  // The earlier sales earned at least the 90 points that three towels cost at 30 each.
  ASSERT_GE(points, 90);
  const auto exchanged =
      order_of(ok("/api/store/deal/exchangeIntegral",
                  {{"member", {{"id", member}}}, {"number", 3}, {"product_id", gift}}));
  EXPECT_EQ(figure("integral", member), points - 90);
  const auto lines = ok("/api/store/order/detail", {{"id", exchanged}})["products"];
  EXPECT_EQ(lines[0]["type_name"], "积分兑换");
  ASSERT_EQ(refund(exchanged)["code"], 0);
  // The exchange's points and the towels' stock both come back.
  EXPECT_EQ(figure("integral", member), points);
  EXPECT_EQ(scalar("SELECT stock FROM products WHERE id = " + std::to_string(gift)), 10);
  expect_cards_conserve();
}

// Two refunds of one order at the same moment: exactly one is carried out.
class OrderRace : public OrderApi {
 protected:
  // Sells twelve oils to one member. For each order it starts four threads that spin until all are
  // ready and then post the refund together. Exactly one must succeed, and the other three must
  // get "订单已退款".
  void race(const std::vector<std::string>& bases) {
    const auto oil = item(1, "机油", "10", 1000);
    const auto member = members({{"张三", "13700000001", "", 1000}}).at(0);
    constexpr int kOrders = 12;
    std::vector<std::int64_t> ids;
    for (int i = 0; i < kOrders; ++i)
      ids.push_back(sell(normal({line(oil)}, member_ref(member), true)));
    for (const auto id : ids) {
      std::atomic<int> ready{0};
      std::vector<nlohmann::json> answers(4);
      std::vector<std::thread> tills;
      for (std::size_t t = 0; t < answers.size(); ++t) {
        tills.emplace_back([&, t] {
          ++ready;
          while (ready.load() < static_cast<int>(answers.size())) std::this_thread::yield();
          // Threads are spread over the servers by index. With two bases, threads 0 and 2 use the
          // first and threads 1 and 3 the second.
          const auto result = HttpClient(bases[t % bases.size()])
                                  .post_json("/api/store/order/refund", {{"id", id}}, admin_);
          answers[t] = nlohmann::json::parse(result.body, nullptr, false);
        });
      }
      for (auto& till : tills) till.join();
      int succeeded = 0, refused = 0;
      for (const auto& answer : answers) {
        if (answer.value("code", -1) == 0) ++succeeded;
        if (answer.value("code", -1) == 422 && answer.value("msg", "") == "订单已退款") ++refused;
      }
      EXPECT_EQ(succeeded, 1) << id;
      EXPECT_EQ(refused, static_cast<int>(answers.size()) - 1) << id;
    }
    // Each order refunded exactly once brings the stock back to 1000 and the balance back to 1000
    // yuan. There is one balance compensation per order.
    EXPECT_EQ(scalar("SELECT stock FROM products WHERE id = " + std::to_string(oil)), 1000);
    EXPECT_EQ(scalar("SELECT balance_cents FROM members WHERE id = " + std::to_string(member)),
              100000);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM member_balance_movements WHERE reverses_id IS NOT NULL"),
              kOrders);
    expect_ledgers_conserve();
    expect_compensations_point_at_originals();
  }
  // Four server threads, so the requests of one race are handled at the same time.
  std::vector<std::string> server_args() const override { return {"--threads", "4"}; }
};

TEST_F(OrderRace, OneServerRefundsOnce) { race({server_.base()}); }

TEST_F(OrderRace, TwoServerProcessesRefundOnce) {
  ServerProcess beside;
  // A second process on the same data, so the refund mark must hold across processes as well as
  // threads.
  beside.start_beside(server_, {"--threads", "4"});
  race({server_.base(), beside.base()});
  beside.stop();
}

TEST_F(OrderApi, RandomRefundsBetweenRandomSalesKeepEveryLedger) {
  const std::vector<std::int64_t> goods = {item(1, "机油", "50", 1000, "45"),
                                           item(1, "雨刷", "19.99", 1000), item(2, "洗车", "30"),
                                           item(2, "打蜡", "88.8")};
  const auto people = members({{"甲", "13700000001", "", 5000},
                               {"乙", "13700000002", "", 300},
                               {"丙", "13700000003", "", 0}});
  points_rules({{"is_enable", 1},
                {"apply_card", 1},
                {"consume", 1},
                {"deduct_card", 1},
                {"wemall", 1},
                {"cash_enable", 1},
                {"cash_rate", 50}});
  // A fixed seed makes every run draw the same sales and refunds.
  std::mt19937 random(20261217);
  std::vector<std::int64_t> orders;
  for (int batch = 0; batch < 4; ++batch) {
    for (int i = 0; i < 25; ++i) {
      nlohmann::json lines = nlohmann::json::array();
      // Each sale has one to three lines, each of a random good and one to three units. who == 3
      // makes a walk-in.
      const int count = 1 + static_cast<int>(random() % 3);
      for (int l = 0; l < count; ++l)
        lines.push_back(line(goods[random() % goods.size()], 1 + random() % 3));
      const auto who = random() % 4;
      const auto customer = who == 3 ? walk_in() : member_ref(people[who]);
      const auto id = sell(normal(lines, customer, true, {{"use_integral", random() % 2}}));
      // A sale that answers without an order_id gives 0 and is not kept, so only real orders are
      // refunded.
      if (id) orders.push_back(id);
    }
    // Up to eight of the shuffled orders are refunded per batch and popped from the list, so no
    // order is refunded twice.
    std::shuffle(orders.begin(), orders.end(), random);
    for (int i = 0; i < 8 && !orders.empty(); ++i) {
      const auto answer = refund(orders.back());
      EXPECT_EQ(answer["code"], 0) << answer.dump();
      orders.pop_back();
    }
    expect_ledgers_conserve();
    expect_compensations_point_at_originals();
    expect_commissions_conserve();
    // Every figure a refund takes back nets to zero under its order.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM orders o WHERE o.refunded_at IS NOT NULL AND ((SELECT "
                     "COALESCE(SUM(amount_cents), 0) FROM member_balance_movements b WHERE "
                     "b.source_type = 'order' AND b.source_id = o.id) <> 0 OR (SELECT "
                     "COALESCE(SUM(quantity), 0) FROM product_sales_movements s WHERE "
                     "s.source_type = 'order' AND s.source_id = o.id) <> 0)"),
              0);
    // Points: what refunded orders spent came back, what they earned stayed.
    EXPECT_EQ(scalar("SELECT COALESCE(SUM(amount), 0) FROM member_points_movements p JOIN orders "
                     "o ON o.id = p.source_id WHERE p.source_type = 'order' AND o.refunded_at IS "
                     "NOT NULL"),
              scalar("SELECT COALESCE(SUM(integral_earned), 0) FROM orders WHERE refunded_at IS "
                     "NOT NULL"));
  }
}

TEST_F(OrderApi, CloudReprintGoesToTheBoundPrinter) {
  const auto wash = item(2, "洗车", "30");
  const auto id = sell(normal({line(wash)}, walk_in(), true));
  // With no printer row for the store, print is refused with 422.
  const auto unbound = post("/api/store/order/print", {{"id", id}}, admin_);
  EXPECT_EQ(unbound["code"], 422);
  EXPECT_EQ(unbound["msg"], "未设置云打印机");
  {
    // Binds a printer to store 1, the test's own store.
    const auto sql = database();
    *sql << "INSERT INTO cloud_printers (store_id, name, sn, status, created_at, updated_at) "
            "VALUES (1, '前台', 'SN123456', 1, 0, 0)";
  }
  ASSERT_EQ(post("/api/store/order/print", {{"id", id}}, admin_)["code"], 0);
  // The test reads the job back as the first JSON line of the outbox file in the server's data
  // directory.
  std::ifstream outbox(server_.data_dir() / "cloud-print-outbox.jsonl");
  std::string text;
  ASSERT_TRUE(std::getline(outbox, text));
  const auto job = nlohmann::json::parse(text);
  const auto number = ok("/api/store/order/detail", {{"id", id}})["order_number"];
  EXPECT_EQ(job["sn"], "SN123456");
  EXPECT_EQ(job["order_number"], number);
  EXPECT_NE(job["text"].get<std::string>().find("洗车"), std::string::npos);
  EXPECT_NE(job["text"].get<std::string>().find("总金额：¥30.00"), std::string::npos);
  // A staff member without order or counter keys may not print.
  const auto plain = token_of("13700000010", {"stats:my-performance"});
  EXPECT_EQ(post("/api/store/order/print", {{"id", id}}, plain)["code"], 403);
}

}  // namespace
}  // namespace korva::apitest
