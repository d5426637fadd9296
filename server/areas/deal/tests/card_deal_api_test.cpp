// Card deals over HTTP: card sales of every type and top-ups (deal/applyCard), card uses
// (deal/useCard) and points exchanges (deal/exchangeIntegral), each read back in the orders,
// held cards and ledgers; refusals writing nothing; two tills taking the last use of one card;
// a repeated submission answered once.
#include <atomic>
#include <random>
#include <thread>

#include "deal_api_fixture.hpp"

namespace korva::apitest {
namespace {

// Fixture for card deals: it adds two service items in SetUp and has helpers for building
// applyCard and useCard bodies, selling cards and checking that counts match their movements.
class CardDealApi : public DealApiTest {
 protected:
  void SetUp() override {
    DealApiTest::SetUp();
    // Every card product below is built from these two service items.
    wash_ = item(2, "洗车", "30");
    wax_ = item(2, "打蜡", "80");
  }

  // Creates a card product through the card form and returns its id.
  std::int64_t card_product(const nlohmann::json& form) {
    return ok("/api/store/card/form", form)["id"].get<std::int64_t>();
  }

  // 洗车 x 3, 打蜡 x 1 for 100.
  std::int64_t count_card() {
    return card_product(
        {{"type", 1},
         {"name", "洗车次卡"},
         {"price", 100},
         {"products",
          {{{"product_id", wash_}, {"number", 3}}, {{"product_id", wax_}, {"number", 1}}}}});
  }

  // Builds a full applyCard body for a mode with empty amount and count forms. Keys in extra
  // replace top-level keys whole, so passing amount_form replaces both of its fields.
  static nlohmann::json apply_body(const std::string& mode, const nlohmann::json& member,
                                   bool submit,
                                   const nlohmann::json& extra = nlohmann::json::object()) {
    nlohmann::json body = {{"member", member},
                           {"payment", {{"id", 1}, {"name", "现金"}}},
                           {"type", mode},
                           {"amount_form", {{"amount", ""}, {"price", ""}}},
                           {"times_form", {{"price", ""}, {"products", nlohmann::json::array()}}},
                           {"card_id", 0},
                           {"pay_amount", 0},
                           {"submit", submit},
                           {"images", nlohmann::json::array()},
                           {"remark", ""}};
    body.update(extra);
    return body;
  }

  // Maps product id strings to use counts, one product entry per key, all drawn from the held
  // card. A JSON object cannot hold the same key twice, so a repeated line has to be appended by
  // hand.
  static nlohmann::json use_body(std::int64_t member, std::int64_t card,
                                 const nlohmann::json& lines, bool submit = true) {
    nlohmann::json products = nlohmann::json::array();
    for (const auto& [id, number] : lines.items()) {
      products.push_back({{"key", "k" + id},
                          {"id", std::stoll(id)},
                          {"card_id", card},
                          {"number", number},
                          {"staffs", nlohmann::json::array()}});
    }
    return {{"member", member_ref(member)},
            {"products", products},
            {"payment", {{"id", 1}}},
            {"card_id", card},
            {"pay_amount", 0},
            {"submit", submit},
            {"change_give", 0},
            {"images", nlohmann::json::array()},
            {"remark", ""}};
  }

  // Sells card product `card` (mode "1") to `member` and answers the held card's id.
  std::int64_t sell(std::int64_t card, const nlohmann::json& member, const std::string& price) {
    // deal() is used instead of ok() so a refusal is reported. The held card is taken as the
    // newest member_cards row.
    const auto answer =
        deal(kApply, apply_body("1", member, true, {{"card_id", card}, {"pay_amount", price}}));
    EXPECT_EQ(answer["code"], 0) << answer.dump();
    return scalar("SELECT MAX(id) FROM member_cards");
  }

  std::int64_t item_left(std::int64_t held, std::int64_t product) {
    return scalar("SELECT current_number FROM member_card_items WHERE member_card_id = " +
                  std::to_string(held) + " AND product_id = " + std::to_string(product));
  }

  // Every count equals the sum of its movements (items and the shared totals of type 2 cards).
  void expect_cards_conserve() {
    // Each counted item (number_type 1) must equal the sum of its own movements.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM member_card_items i WHERE i.number_type = 1 AND "
                     "i.current_number <> (SELECT COALESCE(SUM(amount), 0) FROM "
                     "member_card_movements m WHERE m.member_card_item_id = i.id)"),
              0);
    // The card-level count, the shared pool of type 2 cards, must equal the sum of the movements
    // that carry no item id.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM member_cards c WHERE c.current_number <> (SELECT "
                     "COALESCE(SUM(amount), 0) FROM member_card_movements m WHERE "
                     "m.member_card_id = c.id AND m.member_card_item_id IS NULL)"),
              0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM member_card_items WHERE current_number < 0"), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM member_cards WHERE current_number < 0"), 0);
    expect_ledgers_conserve();
  }

  // A snapshot of written() plus the card, recharge and member row counts; tests compare it before
  // and after to show that pricing or a refusal wrote nothing.
  std::vector<long long> card_tables() {
    auto out = written();
    for (const char* table : {"member_cards", "member_card_items", "member_card_movements",
                              "order_recharges", "members"}) {
      out.push_back(count(table));
    }
    return out;
  }

  std::int64_t wash_ = 0;
  std::int64_t wax_ = 0;
};

TEST_F(CardDealApi, CardSaleOfEveryTypeToAMemberCreatedFromATypedMobile) {
  // With apply_card 10, card sales earn one point per 10 paid: 88 earns 8 and 1000 earns 100.
  points_rules({{"is_enable", 1}, {"apply_card", 10}, {"consume", 1}, {"deduct_card", 1}});
  const auto gold = grade("金卡", "8.5");
  const auto count = count_card();
  const auto stored = card_product({{"type", 3},
                                    {"name", "储值卡"},
                                    {"price", 1000},
                                    {"charge_money", 1000},
                                    {"gift_money", "88.8"},
                                    {"grade_id", gold}});
  const auto universal = card_product(
      {{"type", 2},
       {"name", "通卡"},
       {"price", 300},
       {"products_count", 10},
       {"products",
        {{{"product_id", wash_}, {"number", 1}}, {{"product_id", wax_}, {"number", 2}}}}});
  const auto monthly = card_product(
      {{"type", 4},
       {"name", "月卡"},
       {"price", 99},
       {"valid_days", 30},
       {"products",
        {{{"product_id", wash_}, {"number_type", 2}}, {{"product_id", wax_}, {"number", 5}}}}});
  const nlohmann::json typed = {{"name", "散客"}, {"mobile", "13912345678"}};

  // Priced first: nothing is written, the member does not exist yet.
  const auto before = card_tables();
  // submit false only prices the deal; the typed pay_amount 88 replaces the card's price of 100 as
  // both the payment and the original total.
  auto priced =
      ok(kApply, apply_body("1", typed, false, {{"card_id", count}, {"pay_amount", "88"}}));
  EXPECT_EQ(priced["pay_amount"], 88);
  EXPECT_EQ(priced["total_original_price"], 88);
  EXPECT_EQ(priced["balance_deduct"], 0);
  EXPECT_EQ(priced["integral_earned"], 8);
  EXPECT_EQ(card_tables(), before);

  // Sold at an edited price: the member is created and holds the card.
  const auto sold = deal(
      kApply, apply_body("1", typed, true, {{"card_id", count}, {"pay_amount", "88"}}), "key-0001");
  ASSERT_EQ(sold["code"], 0) << sold.dump();
  const auto member = sold["data"]["member"]["id"].get<std::int64_t>();
  EXPECT_EQ(sold["data"]["member"]["name"], "13912345678");
  const auto order = sold["data"]["order_id"].get<std::int64_t>();
  const auto o = std::to_string(order);
  // The card sale is order type 3 with one line of type 2; the line keeps the card's list price of
  // 10000 cents while the held card records the 8800 actually paid.
  EXPECT_EQ(scalar("SELECT type FROM orders WHERE id = " + o), 3);
  EXPECT_EQ(scalar("SELECT pay_cents FROM orders WHERE id = " + o), 8800);
  EXPECT_EQ(scalar("SELECT type FROM order_lines WHERE order_id = " + o), 2);
  EXPECT_EQ(scalar("SELECT product_id FROM order_lines WHERE order_id = " + o), count);
  EXPECT_EQ(scalar("SELECT list_price_cents FROM order_lines WHERE order_id = " + o), 10000);
  const auto held = scalar("SELECT member_card_id FROM order_lines WHERE order_id = " + o);
  EXPECT_EQ(scalar("SELECT price_cents FROM member_cards WHERE id = " + std::to_string(held)),
            8800);
  // The held card copies the item counts of the card product: 3 and 1.
  EXPECT_EQ(item_left(held, wash_), 3);
  EXPECT_EQ(item_left(held, wax_), 1);
  EXPECT_EQ(scalar("SELECT integral FROM members WHERE id = " + std::to_string(member)), 8);
  EXPECT_EQ(scalar("SELECT total_recharge_cents FROM members WHERE id = " + std::to_string(member)),
            8800);

  // The same mobile again finds the member; the stored-value card credits amount and bonus
  // and gives its grade.
  const auto stored_sale =
      ok(kApply, apply_body("1", {{"name", ""}, {"mobile", "13912345678"}}, true,
                            {{"card_id", stored}, {"pay_amount", "1000"}}));
  EXPECT_EQ(stored_sale["member"]["id"], member);
  // The balance is the 1000 charged plus the 88.8 gift, stored as 108880 cents; points go from 8
  // to 8 + 100 = 108.
  EXPECT_EQ(stored_sale["member"]["balance"], "1088.80");
  EXPECT_EQ(stored_sale["balance_deduct"], 0);  // stored value never buys stored value
  const auto m = std::to_string(member);
  EXPECT_EQ(scalar("SELECT balance_cents FROM members WHERE id = " + m), 108880);
  EXPECT_EQ(scalar("SELECT grade_id FROM members WHERE id = " + m), gold);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM member_balance_movements WHERE member_id = " + m +
                   " AND kind = 'recharge' AND amount_cents = 108880"),
            1);
  EXPECT_EQ(scalar("SELECT integral FROM members WHERE id = " + m), 108);

  // All-purpose and duration cards: the shared total, an unlimited item, the last valid day.
  sell(universal, member_ref(member), "300");
  sell(monthly, member_ref(member), "99");
  const auto cards = ok("/api/store/member/card/list", {{"member_id", member}});
  // The list comes newest first: the duration card sold last is at index 0 and the first count
  // card at index 3.
  ASSERT_EQ(cards.size(), 4u);
  EXPECT_EQ(cards[0]["name"], "月卡");
  EXPECT_EQ(cards[0]["surplus"], "洗车 x 不限次数, 打蜡 x 5次");
  EXPECT_EQ(cards[0]["valid_type"], 2);
  EXPECT_EQ(cards[1]["surplus"], "剩余 10/10 次");
  EXPECT_EQ(cards[2]["surplus"], "储值 1000.00 元，赠送 88.80 元，已计入余额");
  EXPECT_EQ(cards[3]["surplus"], "洗车 x 3 次, 打蜡 x 1 次");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM members WHERE mobile = '13912345678'"), 1);
  expect_cards_conserve();
}

TEST_F(CardDealApi, BalanceAndCountTopUps) {
  points_rules({{"is_enable", 1}, {"apply_card", 100}, {"consume", 1}, {"deduct_card", 1}});
  // The member starts with a balance of 10, which is why crediting 1000 shows 1010.00.
  const auto member = members({{"甲", "13700000001", "", 10}}).at(0);
  const auto m = std::to_string(member);

  // Credited 1000 for 900 received.
  const auto topped = ok(kApply, apply_body("2", member_ref(member), true,
                                            {{"amount_form", {{"amount", 1000}, {"price", 900}}}}));
  // Points are earned on the 900 received at one per 100, giving 9; total_recharge_cents records
  // the 90000 received, not the 100000 credited.
  EXPECT_EQ(topped["pay_amount"], 900);
  EXPECT_EQ(topped["total_original_price"], 900);
  EXPECT_EQ(topped["member"]["balance"], "1010.00");
  EXPECT_EQ(topped["integral_earned"], 9);
  const auto o = std::to_string(topped["order_id"].get<std::int64_t>());
  EXPECT_EQ(scalar("SELECT type FROM orders WHERE id = " + o), 4);
  EXPECT_EQ(scalar("SELECT type FROM order_lines WHERE order_id = " + o), 1);
  EXPECT_EQ(scalar("SELECT product_id FROM order_lines WHERE order_id = " + o), 2);
  EXPECT_EQ(scalar("SELECT amount_cents FROM order_recharges WHERE order_id = " + o), 100000);
  EXPECT_EQ(scalar("SELECT balance_cents FROM members WHERE id = " + m), 101000);
  EXPECT_EQ(scalar("SELECT total_recharge_cents FROM members WHERE id = " + m), 90000);

  // Counts for 300: a permanent count card "充次" whose uses are worth 300 over 5.
  const auto counts =
      ok(kApply, apply_body("3", member_ref(member), true,
                            {{"times_form",
                              {{"price", "300"},
                               {"products",
                                {{{"product_id", wash_}, {"name", "洗车"}, {"number", 3}},
                                 {{"product_id", wax_}, {"name", "打蜡"}, {"number", 2}}}}}}}));
  const auto c = std::to_string(counts["order_id"].get<std::int64_t>());
  EXPECT_EQ(scalar("SELECT type FROM orders WHERE id = " + c), 5);
  const auto held = scalar("SELECT member_card_id FROM order_lines WHERE order_id = " + c);
  EXPECT_EQ(item_left(held, wash_), 3);
  EXPECT_EQ(item_left(held, wax_), 2);
  // Each use is costed at the price over the total count: 300 over 3 + 2 = 5 uses gives 60, stored
  // as 6000 cents.
  EXPECT_EQ(scalar("SELECT cost_price_cents FROM member_card_items WHERE member_card_id = " +
                   std::to_string(held) + " AND product_id = " + std::to_string(wash_)),
            6000);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM order_recharges WHERE order_id = " + c), 2);
  EXPECT_EQ(scalar("SELECT balance_cents FROM members WHERE id = " + m), 101000);  // untouched

  // Refusals write nothing.
  const auto goods = item(1, "机油", "50", 10);
  const auto before = card_tables();
  struct Refusal {
    nlohmann::json body;
    const char* msg;
  };
  // Each body breaks exactly one rule: a missing received amount, no items, no price, a goods
  // item, a walk-in, an unknown card and an unknown mode.
  const Refusal refusals[] = {
      {apply_body("2", member_ref(member), true, {{"amount_form", {{"amount", 1000}}}}),
       "请输入充值金额和实收金额"},
      {apply_body("3", member_ref(member), true, {{"times_form", {{"price", "10"}}}}),
       "请选择充值项目"},
      {apply_body("3", member_ref(member), true,
                  {{"times_form", {{"products", {{{"product_id", wash_}, {"number", 1}}}}}}}),
       "请输入实收金额"},
      {apply_body("3", member_ref(member), true,
                  {{"times_form",
                    {{"price", 10}, {"products", {{{"product_id", goods}, {"number", 1}}}}}}}),
       "充次项目只能是服务项目：机油"},
      {apply_body("2", walk_in(), true, {{"amount_form", {{"amount", 10}, {"price", 10}}}}),
       "请选择会员"},
      {apply_body("1", member_ref(member), true, {{"card_id", 999999}}), "会员卡不存在"},
      {apply_body("4", member_ref(member), true), "办理方式不正确"},
  };
  for (const auto& r : refusals) {
    const auto answer = deal(kApply, r.body);
    EXPECT_NE(answer["code"], 0) << r.msg;
    EXPECT_EQ(answer["msg"], r.msg) << answer.dump();
  }
  // None of the refusals changed any snapshot count.
  EXPECT_EQ(card_tables(), before);
  expect_cards_conserve();
}

TEST_F(CardDealApi, CardUsesOfCountedPooledAndUnlimitedItems) {
  const auto member = members({{"甲", "13700000001", "", 0}}).at(0);
  const auto count = sell(count_card(), member_ref(member), "100");
  const auto universal =
      sell(card_product(
               {{"type", 2},
                {"name", "通卡"},
                {"price", 300},
                {"products_count", 10},
                {"products",
                 {{{"product_id", wash_}, {"number", 1}}, {{"product_id", wax_}, {"number", 2}}}}}),
           member_ref(member), "300");
  const auto monthly = sell(card_product({{"type", 4},
                                          {"name", "月卡"},
                                          {"price", 99},
                                          {"valid_days", 30},
                                          {"products",
                                           {{{"product_id", wash_}, {"number_type", 2}},
                                            {{"product_id", wax_}, {"number", 5}}}}}),
                            member_ref(member), "99");
  const auto w = std::to_string(wash_);

  // Two uses of the count card's 洗车: worth 100 / 4 uses = 25 each.
  const auto priced = ok(kUse, use_body(member, count, {{w, 2}}, false));
  EXPECT_EQ(priced["card_deduct"], 50);
  EXPECT_EQ(priced["pay_amount"], 0);
  const auto used = ok(kUse, use_body(member, count, {{w, 2}}));
  EXPECT_EQ(used["card_deduct"], 50);
  EXPECT_EQ(used["total_original_price"], 50);
  const auto o = std::to_string(used["order_id"].get<std::int64_t>());
  // Card use is order type 6 with lines of type 6 pointing at the held card; the wash item drops
  // from 3 to 1.
  EXPECT_EQ(scalar("SELECT type FROM orders WHERE id = " + o), 6);
  EXPECT_EQ(scalar("SELECT card_deduct_cents FROM orders WHERE id = " + o), 5000);
  EXPECT_EQ(scalar("SELECT type FROM order_lines WHERE order_id = " + o), 6);
  EXPECT_EQ(scalar("SELECT member_card_id FROM order_lines WHERE order_id = " + o), count);
  EXPECT_EQ(scalar("SELECT amount_cents FROM order_lines WHERE order_id = " + o), 5000);
  EXPECT_EQ(item_left(count, wash_), 1);

  // The pool of the all-purpose card: 打蜡 takes 2 of its 10 per use.
  ok(kUse, use_body(member, universal, {{w, 1}, {std::to_string(wax_), 2}}));
  EXPECT_EQ(
      scalar("SELECT current_number FROM member_cards WHERE id = " + std::to_string(universal)), 5);
  // An unlimited item takes nothing; the counted one its uses.
  ok(kUse, use_body(member, monthly, {{w, 50}, {std::to_string(wax_), 5}}));
  EXPECT_EQ(item_left(monthly, wash_), 0);
  EXPECT_EQ(item_left(monthly, wax_), 0);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM member_card_movements WHERE kind = 'consume'"), 3);

  // Refusals write nothing: more than is left (also over two lines of one item), the pool,
  // an expired card, another member's card, an item the card lacks, no member.
  const auto other = members({{"乙", "13700000002", "", 0}}).at(0);
  const auto theirs = sell(count_card(), member_ref(other), "100");
  // A count card of the same member is made expired by setting its validity fields directly in the
  // database.
  const auto expired = sell(count_card(), member_ref(member), "100");
  {
    const auto sql = database();
    *sql << "UPDATE member_cards SET valid_type = 2, valid_until = 1000, expires_on = "
            "'1970-01-01' WHERE id = :id",
        soci::use(static_cast<long long>(expired));
  }
  const auto before = card_tables();
  struct Refusal {
    nlohmann::json body;
    const char* msg;
  };
  auto no_member = use_body(member, count, {{w, 1}});
  no_member["member"] = walk_in();
  // The count card has 1 use left, the monthly wax item 0, and the pool 5 against the 6 that three
  // wax uses would take; a card held by another member is reported as not existing.
  const Refusal refusals[] = {
      {use_body(member, count, {{w, 2}}), "该项目余次不足"},
      {use_body(member, monthly, {{std::to_string(wax_), 1}}), "该项目余次不足"},
      {use_body(member, universal, {{std::to_string(wax_), 3}}), "该项目余次不足"},
      {use_body(member, expired, {{w, 1}}), "会员卡已过期"},
      {use_body(member, theirs, {{w, 1}}), "会员卡不存在"},
      {use_body(member, count, {{std::to_string(item(2, "抛光", "10")), 1}}), "该卡不包含此项目"},
      {no_member, "请选择会员"},
  };
  for (const auto& r : refusals) {
    const auto answer = deal(kUse, r.body);
    EXPECT_EQ(answer["msg"], r.msg) << answer.dump();
  }
  // Two lines of one use each on an item with 1 left must be refused together, not one by one.
  auto twice = use_body(member, count, {{w, 1}});
  twice["products"].push_back(twice["products"][0]);
  EXPECT_EQ(deal(kUse, twice)["msg"], "该项目余次不足");
  EXPECT_EQ(card_tables(), before);
  EXPECT_EQ(item_left(count, wash_), 1);
  expect_cards_conserve();
}

TEST_F(CardDealApi, PointsExchangeSpendsPointsAndMovesStock) {
  points_rules({{"is_enable", 1}, {"apply_card", 1}, {"consume", 1}, {"deduct_card", 1}});
  const auto member = members({{"甲", "13700000001", "", 0}}).at(0);
  const auto m = std::to_string(member);
  const auto cheap = item(1, "小礼品", "5", 0);
  // A top-up of 100 with apply_card 1 earns the 100 points the exchange spends.
  ok(kApply, apply_body("2", member_ref(member), true,
                        {{"amount_form", {{"amount", 100}, {"price", 100}}}}));
  ASSERT_EQ(scalar("SELECT integral FROM members WHERE id = " + m), 100);
  const auto gift = ok("/api/store/product/form", {{"type", 1},
                                                   {"name", "毛巾"},
                                                   {"price", "20"},
                                                   {"stock", 10},
                                                   {"integral_switch", 1},
                                                   {"integral", 30}})["id"]
                        .get<std::int64_t>();
  const auto g = std::to_string(gift);

  // Three gifts at 30 points spend 90, leaving 10 points; the stock falls from 10 to 7, the order
  // is type 7, and no points are earned.
  const auto exchanged =
      ok(kExchange, {{"member", {{"id", member}}}, {"number", 3}, {"product_id", gift}});
  EXPECT_EQ(exchanged["pay_amount"], 0);
  EXPECT_EQ(exchanged["exchange_integral"], 90);
  EXPECT_EQ(exchanged["integral_earned"], 0);
  const auto o = std::to_string(exchanged["order_id"].get<std::int64_t>());
  EXPECT_EQ(scalar("SELECT type FROM orders WHERE id = " + o), 7);
  EXPECT_EQ(scalar("SELECT integral_used FROM orders WHERE id = " + o), 90);
  EXPECT_EQ(scalar("SELECT type FROM order_lines WHERE order_id = " + o), 7);
  EXPECT_EQ(scalar("SELECT integral FROM members WHERE id = " + m), 10);
  EXPECT_EQ(scalar("SELECT stock FROM products WHERE id = " + g), 7);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM stock_documents WHERE sub_type = 'point_exchange'"), 1);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM member_points_movements WHERE member_id = " + m +
                   " AND kind = 'consume' AND amount = -90"),
            1);

  const auto before = card_tables();
  struct Refusal {
    nlohmann::json body;
    const char* msg;
  };
  // Refusals: 30 points needed against 10 held, a product without the points switch, no member and
  // an unknown product.
  const Refusal refusals[] = {
      {{{"member", {{"id", member}}}, {"number", 1}, {"product_id", gift}}, "积分不足"},
      {{{"member", {{"id", member}}}, {"number", 1}, {"product_id", cheap}},
       "该商品不可积分兑换：小礼品"},
      {{{"member", {{"id", 0}}}, {"number", 1}, {"product_id", gift}}, "请选择会员"},
      {{{"member", {{"id", member}}}, {"number", 1}, {"product_id", 999999}}, "商品不存在"},
  };
  for (const auto& r : refusals) {
    const auto answer = deal(kExchange, r.body);
    EXPECT_EQ(answer["msg"], r.msg) << answer.dump();
  }
  EXPECT_EQ(card_tables(), before);
  expect_cards_conserve();
}

// Random card sales, count top-ups, exchanges and card uses over three members; every count must
// keep equal to its movements.
TEST_F(CardDealApi, RandomCardDealsKeepEveryCountEqualToItsMovements) {
  points_rules({{"is_enable", 1}, {"apply_card", 1}, {"consume", 1}, {"deduct_card", 1}});
  const auto members = this->members(
      {{"甲", "13700000001", "", 100}, {"乙", "13700000002", "", 0}, {"丙", "13700000003", "", 5}});
  const std::vector<std::int64_t> products = {
      count_card(),
      card_product(
          {{"type", 2},
           {"name", "通卡"},
           {"price", 90},
           {"products_count", 6},
           {"products",
            {{{"product_id", wash_}, {"number", 1}}, {{"product_id", wax_}, {"number", 2}}}}}),
      card_product(
          {{"type", 4},
           {"name", "月卡"},
           {"price", 50},
           {"valid_days", 30},
           {"products",
            {{{"product_id", wash_}, {"number_type", 2}}, {{"product_id", wax_}, {"number", 2}}}}}),
      card_product({{"type", 3}, {"name", "储值"}, {"price", 10}, {"charge_money", 10}})};
  const auto gift = ok("/api/store/product/form", {{"type", 1},
                                                   {"name", "礼品"},
                                                   {"price", "5"},
                                                   {"stock", 1000},
                                                   {"integral_switch", 1},
                                                   {"integral", 7}})["id"]
                        .get<std::int64_t>();
  // A fixed seed makes each run draw the same sequence of deals.
  std::mt19937 rng(20261217);
  // pick(n) draws uniformly from 0 to n - 1.
  const auto pick = [&](std::int64_t n) {
    return std::uniform_int_distribution<std::int64_t>(0, n - 1)(rng);
  };
  const auto wash = std::to_string(wash_);
  const auto wax = std::to_string(wax_);
  int accepted = 0;
  for (int step = 1; step <= 300; ++step) {
    const auto member = members[pick(3)];
    nlohmann::json answer;
    // Cases 3 and 4 both fall to default, so card uses make up two draws in five.
    switch (pick(5)) {
      case 0:
        answer = deal(kApply, apply_body("1", member_ref(member), true,
                                         {{"card_id", products[pick(4)]},
                                          {"pay_amount", std::to_string(pick(200))}}));
        break;
      case 1:
        answer = deal(
            kApply,
            apply_body("3", member_ref(member), true,
                       {{"times_form",
                         {{"price", 1 + pick(99)},
                          {"products", {{{"product_id", wash_}, {"number", 1 + pick(3)}}}}}}}));
        break;
      case 2:
        answer =
            deal(kExchange,
                 {{"member", {{"id", member}}}, {"number", 1 + pick(2)}, {"product_id", gift}});
        break;
      default: {
        // Only the member's cards listed with consume set are drawn from.
        const auto cards =
            ok("/api/store/member/card/list", {{"member_id", member}, {"consume", 1}});
        // A member without a usable card skips the step entirely, including that step's
        // conservation check.
        if (cards.empty()) continue;
        const auto card =
            cards[pick(static_cast<std::int64_t>(cards.size()))]["id"].get<std::int64_t>();
        answer = deal(kUse, use_body(member, card, {{pick(2) == 0 ? wash : wax, 1 + pick(3)}}));
        break;
      }
    }
    if (answer["code"] == 0) {
      ++accepted;
    } else {
      const auto msg = answer["msg"].get<std::string>();
      // Only these three refusals are expected; any other message fails the test.
      EXPECT_TRUE(msg == "该项目余次不足" || msg == "积分不足" || msg == "该卡不包含此项目")
          << answer.dump();
    }
    if (step % 100 == 0) expect_cards_conserve();
  }
  EXPECT_GT(accepted, 100);
  // Each accepted deal writes exactly one order and each refused one writes none.
  EXPECT_EQ(count("orders"), accepted);
  expect_cards_conserve();
}

TEST_F(CardDealApi, TwoTillsUsingTheLastCountOfOneCard) {
  const auto member = members({{"甲", "13700000001", "", 0}}).at(0);
  const auto held = sell(count_card(), member_ref(member), "100");
  const auto w = std::to_string(wash_);
  ok(kUse, use_body(member, held, {{w, 2}}));
  ASSERT_EQ(item_left(held, wash_), 1);

  // A second server process runs next to the first, so the two tills reach separate servers and
  // meet only in the database.
  ServerProcess beside;
  beside.start_beside(server_);
  const std::vector<std::string> bases = {server_.base(), beside.base()};
  std::atomic<int> successes{0};
  std::atomic<int> short_of_uses{0};
  std::vector<std::thread> tills;
  // Both tills send the same body without an idempotency key for the card's last wash use.
  const auto body = use_body(member, held, {{w, 1}}).dump();
  for (int t = 0; t < 2; ++t) {
    tills.emplace_back([&, t] {
      const auto result = HttpClient(bases[t]).send(
          "POST", kUse, body,
          {"Content-Type: application/json", "Expect:", "Authorization: Bearer " + admin_});
      const auto answer = nlohmann::json::parse(result.body, nullptr, false);
      if (answer.is_object() && answer["code"] == 0) ++successes;
      if (answer.is_object() && answer["msg"] == "该项目余次不足") ++short_of_uses;
    });
  }
  for (auto& t : tills) t.join();
  EXPECT_EQ(successes.load(), 1);
  EXPECT_EQ(short_of_uses.load(), 1);
  EXPECT_EQ(item_left(held, wash_), 0);
  // The two type 6 orders are the earlier double use and the single winner.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM orders WHERE type = 6"), 2);
  expect_cards_conserve();
}

TEST_F(CardDealApi, TillsOnTwoServersToppingUpOneNewMobileMakeOneMember) {
  ServerProcess beside;
  beside.start_beside(server_);
  const std::vector<std::string> bases = {server_.base(), beside.base()};
  const auto body = apply_body("2", {{"name", ""}, {"mobile", "13912340000"}}, true,
                               {{"amount_form", {{"amount", 10}, {"price", 10}}}})
                        .dump();
  std::atomic<int> successes{0};
  std::atomic<int> ready{0};
  std::vector<std::thread> tills;
  // 16 threads wait until all are ready and then split across the two servers.
  for (int t = 0; t < 16; ++t) {
    tills.emplace_back([&, t] {
      ++ready;
      while (ready.load() < 16) std::this_thread::yield();  // all tills at one moment
      const auto result = HttpClient(bases[t % 2])
                              .send("POST", kApply, body,
                                    {"Content-Type: application/json",
                                     "Expect:", "Authorization: Bearer " + admin_});
      const auto answer = nlohmann::json::parse(result.body, nullptr, false);
      if (answer.is_object() && answer["code"] == 0) ++successes;
    });
  }
  for (auto& t : tills) t.join();
  // Every top-up succeeds, yet only one member is created for the mobile; its balance is 16 × 10 =
  // 160, which is 16000 cents.
  EXPECT_EQ(successes.load(), 16);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM members WHERE mobile = '13912340000'"), 1);
  EXPECT_EQ(scalar("SELECT balance_cents FROM members WHERE mobile = '13912340000'"), 16000);
  // The live member counter must agree with the members actually present.
  EXPECT_EQ(scalar("SELECT SUM(live) FROM member_counts"),
            scalar("SELECT COUNT(*) FROM members WHERE deleted_at IS NULL"));
  expect_cards_conserve();
}

TEST_F(CardDealApi, ARepeatedSubmissionIsAnsweredOnce) {
  const auto member = members({{"甲", "13700000001", "", 0}}).at(0);
  const auto held = sell(count_card(), member_ref(member), "100");
  const auto body = use_body(member, held, {{std::to_string(wash_), 1}});
  // The repeat with the same key gets the first order's id and uses the card once: 3 - 1 = 2.
  const auto first = deal(kUse, body, "use-key-0001");
  const auto again = deal(kUse, body, "use-key-0001");
  ASSERT_EQ(first["code"], 0) << first.dump();
  EXPECT_EQ(again["data"]["order_id"], first["data"]["order_id"]);
  EXPECT_EQ(item_left(held, wash_), 2);
  const auto topup =
      apply_body("2", member_ref(member), true, {{"amount_form", {{"amount", 50}, {"price", 50}}}});
  // A keyed top-up of 50 sent twice credits 5000 cents only once.
  EXPECT_EQ(deal(kApply, topup, "top-key-0001")["data"]["order_id"],
            deal(kApply, topup, "top-key-0001")["data"]["order_id"]);
  EXPECT_EQ(scalar("SELECT balance_cents FROM members"), 5000);
  // Reusing the key with a different amount changes the body hash, so claim_key answers 409.
  EXPECT_EQ(deal(kApply,
                 apply_body("2", member_ref(member), true,
                            {{"amount_form", {{"amount", 60}, {"price", 60}}}}),
                 "top-key-0001")["code"],
            409);
  expect_cards_conserve();
}

TEST_F(CardDealApi, EachEndpointNeedsItsKey) {
  const auto cashier = login_as_cashier();
  const auto member = members({{"甲", "13700000001", "", 0}}).at(0);
  // The demo cashier holds the counter's keys; a store member without them is refused.
  EXPECT_EQ(deal(kApply,
                 apply_body("2", member_ref(member), false,
                            {{"amount_form", {{"amount", 10}, {"price", 10}}}}),
                 "", cashier)["code"],
            0);
  const auto staff = ok("/api/store/staff/form", {{"name", "小王"},
                                                  {"mobile", "13600000009"},
                                                  {"password", "pass-1234"},
                                                  {"permissions", {"stats:my-performance"}}});
  (void)staff;
  const auto token = login("13600000009", "pass-1234");
  // An empty body is enough: the missing permission is refused with 403 before any field is read.
  for (const char* path : {kApply, kUse, kExchange}) {
    EXPECT_EQ(deal(path, nlohmann::json::object(), "", token)["code"], 403) << path;
  }
}

}  // namespace
}  // namespace korva::apitest
