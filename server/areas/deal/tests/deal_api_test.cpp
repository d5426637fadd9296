// Deals over HTTP on SQLite and PostgreSQL: quick orders and quick amounts priced and
// submitted for walk-ins and members (grade, member price, balance, points, order discount,
// staff), the order and every ledger row read back, refusals that write nothing, repeated
// Idempotency-Keys, and ids of other brands and stores.
#include <regex>

#include "deal_api_fixture.hpp"

namespace korva::apitest {
namespace {

// An empty subclass that gives these tests their own suite name while reusing the fixture's
// servers and helpers.
class DealApi : public DealApiTest {};

TEST_F(DealApi, WalkInQuickOrderIsPricedThenWritten) {
  // A type-1 item, which keeps stock, priced 50 with 5 in stock and 45 as its member price, as the
  // stock and member-price checks here bear out; the type-2 wash keeps no stock.
  const auto oil = item(1, "机油", "50", 5, "45");
  const auto wash = item(2, "洗车", "30.01");
  const auto body = normal({line(oil, 2), line(wash)}, walk_in(), false);

  // With submit false the deal is only priced: 2 × 50 + 30.01 = 130.01, and neither an order id
  // nor an order row appears.
  const auto priced = ok(kNormal, body);
  EXPECT_EQ(priced["total_original_price"], 130.01);
  EXPECT_EQ(priced["total_deduct_price"], 0);  // no member price for a walk-in
  EXPECT_EQ(priced["pay_amount"], 130.01);
  EXPECT_EQ(priced["member"]["name"], "散客");
  EXPECT_FALSE(priced["member"].contains("id"));
  EXPECT_FALSE(priced.contains("order_id"));
  EXPECT_EQ(count("orders"), 0);

  auto submit = body;
  submit["submit"] = true;
  const auto done = ok(kNormal, submit);
  const auto order_id = done["order_id"].get<std::int64_t>();
  EXPECT_GT(order_id, 0);
  // Ten digits, the last four a running count, so substr(6) yields the sequence part, "0001" for
  // the first order.
  EXPECT_TRUE(std::regex_match(done["order_number"].get<std::string>(), std::regex("[0-9]{10}")));
  EXPECT_EQ(done["order_number"].get<std::string>().substr(6), "0001");

  const auto id = std::to_string(order_id);
  // Amounts are stored in cents, so 130.01 becomes 13001; the walk-in leaves member_id NULL and a
  // normal order has type 1.
  EXPECT_EQ(scalar("SELECT pay_cents FROM orders WHERE id = " + id), 13001);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM orders WHERE member_id IS NULL AND type = 1"), 1);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM order_lines WHERE order_id = " + id), 2);
  // The oil line keeps its list price of 50.00 as 5000 cents, since a walk-in gets no member
  // price.
  EXPECT_EQ(scalar("SELECT list_price_cents FROM order_lines WHERE order_id = " + id +
                   " AND line_no = 1"),
            5000);
  // Only the type-1 item loses stock: 5 − 2 = 3, recorded as one consume_store movement of 2 under
  // the order's stock document.
  EXPECT_EQ(scalar("SELECT stock FROM products WHERE id = " + std::to_string(oil)), 3);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM stock_movements m JOIN stock_documents d ON "
                   "d.id = m.document_id WHERE d.source_type = 'order' AND d.source_id = " +
                   id + " AND m.sub_type = 'consume_store' AND m.quantity = 2"),
            1);
  // The service's sale is counted on the product even though it carries no stock.
  EXPECT_EQ(scalar("SELECT sales_count FROM products WHERE id = " + std::to_string(wash)), 1);
  expect_ledgers_conserve();

  // The next order of the day takes the next number.
  const auto second = ok(kNormal, submit);
  EXPECT_EQ(second["order_number"].get<std::string>().substr(6), "0002");
}

// 金卡 with "8" prices at 80%; a balance of 100 and a cash_rate of 100 points to the yuan carry the
// sale through.
TEST_F(DealApi, MemberWithGradeBalancePointsAndStaff) {
  const auto oil = item(1, "机油", "50", 3, "45");
  const auto wash = item(2, "洗车", "30");
  grade("金卡", "8");
  // Each tuple is name, mobile, grade name and balance; the helper answers the new ids in order.
  const auto member = members({{"张三", "13700000001", "金卡", 100}}).at(0);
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
  // A commission for the wash item (configurable_type 2) paid to the job at rate 10, which the
  // checks show as 10% of the line's 48.00 performance, 4.80.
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

  // The staff member is attached to the wash line only, so only that line earns commission.
  const nlohmann::json staffs = {{{"id", staff}, {"is_appoint", 0}, {"is_manual", 0}}};
  // Worked: 2 × 30 + 50 = 110; the member price removes 5; the grade takes 60 → 48 and 45 → 36, 21
  // off; 110 − 5 − 21 = 84, all paid from the 100.00 balance.
  auto body = normal({line(wash, 2, staffs), line(oil)}, member_ref(member), false);
  const auto priced = ok(kNormal, body);
  EXPECT_EQ(priced["total_original_price"], 110);
  EXPECT_EQ(priced["total_deduct_price"], 5);     // member price 45 for 50
  EXPECT_EQ(priced["grade_discount_price"], 21);  // 60 → 48, 45 → 36
  EXPECT_EQ(priced["total_price"], 84);
  EXPECT_EQ(priced["balance_deduct"], 84);
  EXPECT_EQ(priced["pay_amount"], 0);
  EXPECT_EQ(priced["member"]["id"], member);
  // The balance is answered as a two-decimal string, not a number.
  EXPECT_EQ(priced["member"]["balance"], "100.00");
  EXPECT_EQ(priced["products"][0]["staffs"][0]["commission"], 4.8);

  body["submit"] = true;
  const auto done = ok(kNormal, body);
  const auto id = std::to_string(done["order_id"].get<std::int64_t>());
  // 100.00 − 84.00 = 16.00 left, stored as 1600 cents, with the order's 8400 mirrored as a −8400
  // balance movement.
  EXPECT_EQ(done["member"]["balance"], "16.00");
  EXPECT_EQ(done["integral_earned"], 84);  // 84.00 from the balance at 1 yuan a point
  EXPECT_EQ(scalar("SELECT balance_cents FROM members WHERE id = " + std::to_string(member)), 1600);
  EXPECT_EQ(scalar("SELECT integral FROM members WHERE id = " + std::to_string(member)), 84);
  EXPECT_EQ(scalar("SELECT balance_cents FROM orders WHERE id = " + id), 8400);
  EXPECT_EQ(scalar("SELECT grade_discount_cents FROM orders WHERE id = " + id), 2100);
  EXPECT_EQ(scalar("SELECT commission_cents FROM commission_records WHERE order_id = " + id), 480);
  EXPECT_EQ(scalar("SELECT performance_cents FROM commission_records WHERE order_id = " + id),
            4800);
  EXPECT_EQ(scalar("SELECT amount_cents FROM member_balance_movements WHERE source_type = "
                   "'order' AND source_id = " +
                   id),
            -8400);
  EXPECT_EQ(scalar("SELECT consume_cents FROM member_total_movements WHERE source_id = " + id),
            8400);

  // Points as cash and an order discount: 30 → 24 − 1.00 − 0.84 (84 points) − 16.00 = 6.16.
  auto second = normal({line(wash)}, member_ref(member), true,
                       {{"use_integral", 1}, {"change_give", "1.00"}});
  const auto paid = ok(kNormal, second);
  EXPECT_EQ(paid["use_integral"], 84);
  EXPECT_EQ(paid["integral_deduct"], 0.84);
  EXPECT_EQ(paid["balance_deduct"], 16);
  EXPECT_EQ(paid["pay_amount"], 6.16);
  EXPECT_EQ(paid["integral_earned"], 22);  // 6 on 6.16 paid, 16 on 16.00 from the balance
  // 84 points earned, all 84 used as cash, then 22 earned: 84 − 84 + 22 = 22, and the balance is
  // spent to zero.
  EXPECT_EQ(scalar("SELECT integral FROM members WHERE id = " + std::to_string(member)), 22);
  EXPECT_EQ(scalar("SELECT balance_cents FROM members WHERE id = " + std::to_string(member)), 0);
  expect_ledgers_conserve();
}

TEST_F(DealApi, QuickAmountAndWalkInsFoundByMobile) {
  // fast_consume_discount lets the grade's 90% apply to a quick amount.
  grade("快捷九折", "9", {{"fast_consume_discount", 1}});
  const auto member = members({{"李四", "13700000002", "快捷九折", 5}}).at(0);
  // An empty name with a mobile asks the server to look the member up by that mobile.
  nlohmann::json body = {{"member", {{"name", ""}, {"mobile", "13700000002"}}},
                         {"name", "快捷收款"},
                         {"price", "10.01"},
                         {"original_price", "10.01"},
                         {"image", ""},
                         {"staffs", nlohmann::json::array()},
                         {"payment", {{"id", 3}, {"name", "扫码收款"}}},
                         {"submit", true},
                         {"use_integral", 0},
                         {"coupon_id", 0},
                         {"images", {"https://example.com/a.jpg"}},
                         {"remark", "备注"}};
  const auto done = ok(kFast, body);
  EXPECT_EQ(done["member"]["id"], member);     // the typed mobile names a member
  // 10.01 × 0.9 = 9.009, which lands on 9.01, a 1.00 discount; the 5.00 balance then leaves 4.01
  // to pay.
  EXPECT_EQ(done["grade_discount_price"], 1);  // 10.01 → 9.01
  EXPECT_EQ(done["balance_deduct"], 5);
  EXPECT_EQ(done["pay_amount"], 4.01);
  const auto id = std::to_string(done["order_id"].get<std::int64_t>());
  // Quick-amount orders are type 2 and keep the chosen payment id.
  EXPECT_EQ(scalar("SELECT type FROM orders WHERE id = " + id), 2);
  EXPECT_EQ(scalar("SELECT payment_id FROM orders WHERE id = " + id), 3);

  // An unknown mobile stays a walk-in with the typed name.
  body["member"] = {{"name", "路人"}, {"mobile", "13700000003"}};
  const auto walk = ok(kFast, body);
  EXPECT_FALSE(walk["member"].contains("id"));
  EXPECT_EQ(walk["member"]["name"], "路人");
  EXPECT_EQ(walk["pay_amount"], 10.01);
  // An unmatched mobile creates no member; only 李四 exists.
  EXPECT_EQ(count("members"), 1);

  // Without member:phone the mobile comes back masked.
  const auto cashier = login_as_cashier();
  auto priced = body;
  priced["submit"] = false;
  priced["member"] = {{"name", ""}, {"mobile", "13700000002"}};
  // post answers the whole envelope, so the code is checked before the data is read.
  const auto masked = post(kFast, priced, cashier);
  ASSERT_EQ(masked["code"], 0) << masked.dump();
  EXPECT_EQ(masked["data"]["member"]["id"], member);
  EXPECT_EQ(masked["data"]["member"]["mobile"], "****");
}

TEST_F(DealApi, RefusalsWriteNothing) {
  const auto oil = item(1, "机油", "50", 1);
  // written() snapshots the row counts so every refusal below can be shown to leave them
  // unchanged.
  const auto before = written();  // a store refuses sales below zero until it allows them
  // Two units wanted with one in stock is refused with 422, and the Idempotency-Key is sent on a
  // sale that writes nothing.
  const auto short_stock = deal(kNormal, normal({line(oil, 2)}, walk_in(), true), "key-stock-1");
  EXPECT_EQ(short_stock["code"], 422);
  EXPECT_NE(short_stock["msg"].get<std::string>().find("库存不足"), std::string::npos);
  EXPECT_EQ(written(), before);

  // Coupon 5 does not exist here, so the coupon is refused with 422, while an unknown payment id
  // is a 400.
  const auto coupon = deal(kNormal, normal({line(oil)}, walk_in(), true, {{"coupon_id", 5}}));
  EXPECT_EQ(coupon["code"], 422);
  EXPECT_EQ(coupon["msg"], "优惠券不可用");
  const auto payment =
      deal(kNormal, normal({line(oil)}, walk_in(), true, {{"payment", {{"id", 99}}}}));
  EXPECT_EQ(payment["code"], 400);
  EXPECT_EQ(payment["msg"], "收款方式不存在");
  // An empty line list and a five-digit mobile are both rejected as bad input.
  const auto no_lines = deal(kNormal, normal(nlohmann::json::array(), walk_in(), true));
  EXPECT_EQ(no_lines["code"], 400);
  const auto bad_mobile =
      deal(kNormal, normal({line(oil)}, {{"name", "x"}, {"mobile", "12345"}}, true));
  EXPECT_EQ(bad_mobile["code"], 400);
  EXPECT_EQ(bad_mobile["msg"], "请输入正确的 11 位手机号");
  // A custom price below zero is a 400, not a priced sale.
  const auto negative = deal(
      kNormal, normal({{{"id", oil}, {"number", 1}, {"is_custom_price", true}, {"price", "-1"}}},
                      walk_in(), true));
  EXPECT_EQ(negative["code"], 400);
  EXPECT_EQ(written(), before);

  // The last unit still sells.
  EXPECT_EQ(deal(kNormal, normal({line(oil)}, walk_in(), true))["code"], 0);
}

TEST_F(DealApi, SalesBelowZeroFollowTheStoreSetting) {
  const auto oil = item(1, "机油", "50", 1);
  // A second store whose token shows the setting is kept per store.
  const auto branch_owner = register_store("别家的店", "13912340018", "below-zero-1");
  EXPECT_EQ(ok("/api/store/setting/stock/detail", {})["sell_below_zero"], 0);

  // Once the setting is 1, three units of a one-unit stock sell and leave −2.
  ok("/api/store/setting/stock/form", {{"sell_below_zero", 1}});
  EXPECT_EQ(ok("/api/store/setting/stock/detail", {})["sell_below_zero"], 1);
  EXPECT_EQ(ok("/api/store/setting/stock/detail", {}, branch_owner)["sell_below_zero"], 0);
  EXPECT_EQ(deal(kNormal, normal({line(oil, 3)}, walk_in(), true))["code"], 0);
  EXPECT_EQ(ok("/api/store/product/detail", {{"id", oil}})["stock"], -2);

  // The setting also accepts "0" as a string; afterwards the refusal message carries the current
  // stock, −2, and the stock stays put.
  ok("/api/store/setting/stock/form", {{"sell_below_zero", "0"}});
  const auto refused = deal(kNormal, normal({line(oil)}, walk_in(), true));
  EXPECT_EQ(refused["code"], 422);
  EXPECT_EQ(refused["msg"], "库存不足：机油 当前库存 -2");
  EXPECT_EQ(ok("/api/store/product/detail", {{"id", oil}})["stock"], -2);
}

TEST_F(DealApi, RepeatedIdempotencyKeyAnswersTheFirstOrder) {
  const auto wash = item(2, "洗车", "30");
  const auto body = normal({line(wash)}, walk_in(), true);
  // The same well-formed key and the same body answer the first order again instead of writing a
  // second one.
  const auto first = deal(kNormal, body, "3f2b8c1e-0000-4000-8000-000000000001");
  ASSERT_EQ(first["code"], 0) << first.dump();
  const auto again = deal(kNormal, body, "3f2b8c1e-0000-4000-8000-000000000001");
  ASSERT_EQ(again["code"], 0) << again.dump();
  EXPECT_EQ(again["data"]["order_id"], first["data"]["order_id"]);
  EXPECT_EQ(count("orders"), 1);
  // The product's sales count stays at 1, so the repeat did not run the sale again.
  EXPECT_EQ(scalar("SELECT sales_count FROM products WHERE id = " + std::to_string(wash)), 1);

  auto other = body;
  other["remark"] = "另一笔";
  // Reusing the key with a different body, here only the remark, is a 409 conflict.
  const auto reused = deal(kNormal, other, "3f2b8c1e-0000-4000-8000-000000000001");
  EXPECT_EQ(reused["code"], 409);
  EXPECT_EQ(count("orders"), 1);
  // A key with a space and "!" fails validation with 400.
  EXPECT_EQ(deal(kNormal, body, "bad key!")["code"], 400);

  // Without a key every submission is an order; pricing never claims a key.
  EXPECT_EQ(deal(kNormal, body)["code"], 0);
  auto price_only = body;
  price_only["submit"] = false;
  // Only the first key is stored: a keyless submission and a key sent with price-only leave
  // deal_idempotency at one row.
  EXPECT_EQ(deal(kNormal, price_only, "3f2b8c1e-0000-4000-8000-000000000002")["code"], 0);
  EXPECT_EQ(count("orders"), 2);
  EXPECT_EQ(count("deal_idempotency"), 1);
}

TEST_F(DealApi, OtherBrandsStoresAndRightsAreRefused) {
  const auto wash = item(2, "洗车", "30");
  // register_store answers the other store's token, used below to create that store's item and
  // member.
  const auto other = register_store("别家店", "13600000001", "other-pass-1");
  ASSERT_FALSE(other.empty());
  const auto foreign_item = item(2, "别家洗车", "10", 0, "", other);
  const auto foreign_member =
      ok("/api/store/member/form", {{"name", "别家会员"}, {"mobile", "13600000002"}}, other)["id"]
          .get<std::int64_t>();

  // Ids of another store's member or product are answered as not found, not as forbidden.
  const auto member = deal(kNormal, normal({line(wash)}, member_ref(foreign_member), false));
  EXPECT_EQ(member["code"], 404);
  EXPECT_EQ(member["msg"], "会员不存在");
  const auto product = deal(kNormal, normal({line(foreign_item)}, walk_in(), false));
  EXPECT_EQ(product["code"], 404);
  EXPECT_EQ(product["msg"], "商品不存在");
  // A mobile of another brand's member names nobody here.
  const auto by_mobile =
      ok(kNormal, normal({line(wash)}, {{"name", ""}, {"mobile", "13600000002"}}, false));
  EXPECT_FALSE(by_mobile["member"].contains("id"));

  // A staff member whose only permission is viewing their own performance.
  ok("/api/store/staff/form", {{"name", "只看业绩"},
                               {"mobile", "13700000010"},
                               {"password", "staff-pass-1"},
                               {"status", 1},
                               {"permissions", {"stats:my-performance"}}});
  const auto plain = login("13700000010", "staff-pass-1");
  EXPECT_EQ(deal(kNormal, normal({line(wash)}, walk_in(), true), "", plain)["code"], 403);
  // The fast deal is refused with 403 even with a sparse body, and no order is written either way.
  EXPECT_EQ(deal(kFast, {{"price", 1}, {"submit", true}}, "", plain)["code"], 403);
  EXPECT_EQ(count("orders"), 0);
}

}  // namespace
}  // namespace korva::apitest
