// Commission rules and proposals over HTTP on SQLite and PostgreSQL: the rules of each kind
// of object, the requested-staff switch, the figures commission/calc answers for each way a
// rule pays, and ids of other stores and brands.
#include "harness.hpp"

namespace korva::apitest {
namespace {

class CommissionApi : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    admin_ = login_as_admin();
    // The two jobs created here get the ids that staff and rules point to; a staff member created
    // without a job_id falls under no job rule.
    hair_ = id_of(post("/api/store/job/form", {{"name", "美发师"}}, admin_));
    nails_ = id_of(post("/api/store/job/form", {{"name", "美甲师"}}, admin_));
    // The product is type 1 with price 100 and cost 40. It is the object of kind-1 rules and the
    // item in most calc cases.
    product_ = id_of(post("/api/store/product/form",
                          {{"type", 1}, {"name", "洗发水"}, {"price", "100"}, {"cost_price", "40"}},
                          admin_));
    // The service is type 2 with price 50 and cost 20. With deduct_cost its 20 % rule pays on 50 −
    // 20 = 30, which gives the 6 in the "cost deducted" case.
    service_ =
        id_of(post("/api/store/product/form",
                   {{"type", 2}, {"name", "剪发"}, {"price", "50"}, {"cost_price", "20"}}, admin_));
    stylist_ = id_of(post("/api/store/staff/form", {{"name", "托尼"}, {"job_id", hair_}}, admin_));
    manicurist_ =
        id_of(post("/api/store/staff/form", {{"name", "小美"}, {"job_id", nails_}}, admin_));
    // The trainee has no job, so no rule can match it. calc answers zero commission for the
    // trainee but still gives performance.
    trainee_ = id_of(post("/api/store/staff/form", {{"name", "学徒"}}, admin_));
    // The card is sent as type 3, but commission rules name it with configurable_type 4, as in the
    // card rule saved in CalcFigures.
    card_ = id_of(post("/api/store/card/form",
                       {{"type", 3},
                        {"name", "储值一千"},
                        {"price", 1000},
                        {"charge_money", "1000"},
                        {"valid_type", 1}},
                       admin_));
  }

  // A failed code is only an EXPECT, so the test goes on. It then gets 0 when data is not an
  // object or carries no id, and later steps fail on that id.
  static long long id_of(const nlohmann::json& answer) {
    EXPECT_EQ(answer["code"], 0) << answer.dump();
    return answer["data"].is_object() ? answer["data"].value("id", 0LL) : 0;
  }

  // Sends the full rule set of one object; the tests below show that whatever was saved before is
  // replaced. kind is 1 for products, 2 for services, 3 for quick payments with object 1, and 4
  // for cards.
  nlohmann::json save_rules(int kind, long long object, const nlohmann::json& configs) {
    return post("/api/store/commission/form",
                {{"configurable_type", kind}, {"configurable_id", object}, {"configs", configs}},
                admin_);
  }

  // Sends an empty configs array along with the type and id and returns data.configs. The rules
  // come back in the order they were saved, so tests index them directly.
  nlohmann::json rules_of(int kind, long long object) {
    const auto answer =
        post("/api/store/commission/detail",
             {{"configurable_type", kind}, {"configurable_id", object}, {"configs", {}}}, admin_);
    EXPECT_EQ(answer["code"], 0) << answer.dump();
    return answer["data"]["configs"];
  }

  // A failed ASSERT here ends only this helper, and the calling test keeps running.
  void set_appoint(bool enabled) {
    ASSERT_EQ(post("/api/store/commission/appointForm", {{"enabled", enabled}}, admin_)["code"], 0);
  }

  // The usual rules: the stylist 10 % (+5 % when requested) and the manicurist 3.00 per use
  // (+2.50 per use) on the product; the stylist 20 % after cost on the service; 1.5 % (+1 %)
  // on quick payments.
  void usual_rules() {
    // These are product rules. The hair job pays type 2 (rate 10 %) with appoint_type 2 adding 5 %
    // when requested. The nails job pays type 1 (fixed 3 per use) with appoint_type 1 adding 2.5
    // per use.
    ASSERT_EQ(save_rules(1, product_,
                         {{{"job_id", hair_},
                           {"type", 2},
                           {"rate", 10},
                           {"appoint_type", 2},
                           {"appoint_value", 5}},
                          {{"job_id", nails_},
                           {"type", 1},
                           {"fixed_amount", "3"},
                           {"appoint_type", 1},
                           {"appoint_value", 2.5}}})["code"],
              0);
    ASSERT_EQ(
        save_rules(
            2, service_,
            {{{"job_id", hair_}, {"type", 2}, {"rate", "20"}, {"deduct_cost", true}}})["code"],
        0);
    // Quick payments use object 1 and take only rates, so both the rule and its reward are
    // percentages here.
    ASSERT_EQ(save_rules(3, 1,
                         {{{"job_id", hair_},
                           {"type", 2},
                           {"rate", 1.5},
                           {"appoint_type", 2},
                           {"appoint_value", 1}}})["code"],
              0);
  }

  // The token from login_as_admin. Every helper above posts with it.
  std::string admin_;
  long long hair_ = 0, nails_ = 0, product_ = 0, service_ = 0;
  long long stylist_ = 0, manicurist_ = 0, trainee_ = 0, card_ = 0;
};

// Runs the same round trip for products, services and quick payments: empty, saved, read back,
// listed, replaced, cleared.
TEST_F(CommissionApi, RulesOfEachKindRoundTrip) {
  struct Kind {
    int type;
    long long object;
    const char* name;
    nlohmann::json price;
  };
  // Quick payments have no real row: the object is 1, and the listing shows "-" as the price.
  const Kind kinds[] = {
      {1, product_, "洗发水", 100}, {2, service_, "剪发", 50}, {3, 1, "快速消费", "-"}};
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    // The configured list starts empty for each kind, because the loop clears its rules at the end
    // of each pass.
    EXPECT_EQ(post("/api/store/commission/configured", {{"type", kind.type}}, admin_)["data"],
              nlohmann::json::array());
    // Numbers sent as strings are parsed ("0.5" comes back as 0.5) and empty strings are stored as
    // 0. share_out is kept as whatever JSON was given.
    const auto saved =
        save_rules(kind.type, kind.object,
                   {{{"job_id", hair_},
                     {"type", 2},
                     {"rate", 12.5},
                     {"deduct_cost", true},
                     {"share_out", {{"any", "thing"}}},
                     {"appoint_type", 2},
                     {"appoint_value", "0.5"}},
                    {{"job_id", nails_}, {"type", 2}, {"rate", ""}, {"appoint_value", ""}}});
    ASSERT_EQ(saved["code"], 0) << saved.dump();
    // After the save, configured lists exactly the one object that has rules.
    EXPECT_EQ(post("/api/store/commission/configured", {{"type", kind.type}}, admin_)["data"],
              nlohmann::json({kind.object}));
    // The response adds a job object and echoes configurable_type and configurable_id on each
    // rule.
    const auto rules = rules_of(kind.type, kind.object);
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(rules[0]["job_id"], hair_);
    EXPECT_EQ(rules[0]["job"]["name"], "美发师");
    EXPECT_EQ(rules[0]["configurable_type"], kind.type);
    EXPECT_EQ(rules[0]["configurable_id"], kind.object);
    EXPECT_EQ(rules[0]["type"], 2);
    EXPECT_EQ(rules[0]["rate"], 12.5);
    EXPECT_EQ(rules[0]["deduct_cost"], true);
    EXPECT_EQ(rules[0]["share_out"], (nlohmann::json{{"any", "thing"}}));
    EXPECT_EQ(rules[0]["appoint_type"], 2);
    EXPECT_EQ(rules[0]["appoint_value"], 0.5);
    EXPECT_EQ(rules[1]["rate"], 0);
    EXPECT_EQ(rules[1]["appoint_value"], 0);
    EXPECT_GT(rules[0]["id"].get<long long>(), 0);

    // The body carries total and an empty words filter next to the paging fields; the page total
    // counts configurable objects, here the single one.
    const auto page =
        post("/api/store/commission/configurable",
             {{"type", kind.type}, {"page", 1}, {"pageSize", 10}, {"total", 0}, {"words", ""}},
             admin_)["data"];
    ASSERT_EQ(page["total"], 1);
    EXPECT_EQ(page["list"][0]["id"], kind.object);
    EXPECT_EQ(page["list"][0]["name"], kind.name);
    EXPECT_EQ(page["list"][0]["price"], kind.price);
    EXPECT_EQ(page["list"][0]["configured"], true);

    // The whole set is replaced: one rule left, then none.
    ASSERT_EQ(save_rules(kind.type, kind.object, {{{"job_id", nails_}, {"rate", 3}}})["code"], 0);
    // The replacing rule gave no deduct_cost or share_out, so they read back as false and null.
    const auto left = rules_of(kind.type, kind.object);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]["job_id"], nails_);
    EXPECT_EQ(left[0]["rate"], 3);
    EXPECT_EQ(left[0]["deduct_cost"], false);
    EXPECT_EQ(left[0]["share_out"], nullptr);
    // An empty array deletes every rule, and configured is empty again.
    ASSERT_EQ(save_rules(kind.type, kind.object, nlohmann::json::array())["code"], 0);
    EXPECT_EQ(post("/api/store/commission/configured", {{"type", kind.type}}, admin_)["data"],
              nlohmann::json::array());
  }
  // The words filter of products.
  EXPECT_EQ(post("/api/store/commission/configurable", {{"type", 1}, {"words", "洗发"}},
                 admin_)["data"]["total"],
            1);
  // The words filter searches only objects of the asked type. The service's name finds nothing
  // among products.
  EXPECT_EQ(post("/api/store/commission/configurable", {{"type", 1}, {"words", "剪发"}},
                 admin_)["data"]["total"],
            0);
}

// Each case must be refused with its code; msg is compared only when it is given. The final check
// shows that no refused save left rules behind.
TEST_F(CommissionApi, RuleFormRefusesWhatItCannotKeep) {
  struct Bad {
    const char* name;
    int kind;
    long long object;
    nlohmann::json configs;
    int code;
    const char* msg;
  };
  // The codes split two ways. 400 is for rule contents or a kind out of range; 404 is for a job,
  // product, service, card or quick-payment object that is not found. The "three decimals" case
  // (0.125) breaks the two-decimal rule even though it lies within 0 to 100.
  const Bad bad[] = {
      {"amounts per use for quick payments",
       3,
       1,
       {{{"job_id", hair_}, {"type", 1}}},
       400,
       "快速消费只能按比例计算提成"},
      {"reward per use for quick payments",
       3,
       1,
       {{{"job_id", hair_}, {"type", 2}, {"appoint_type", 1}}},
       400,
       "快速消费只能按比例计算提成"},
      {"a rate above 100 %",
       1,
       product_,
       {{{"job_id", hair_}, {"rate", "100.01"}}},
       400,
       "提成比例应为 0 到 100 之间的数，最多两位小数"},
      {"three decimals", 1, product_, {{{"job_id", hair_}, {"rate", 0.125}}}, 400, nullptr},
      {"a negative amount",
       1,
       product_,
       {{{"job_id", hair_}, {"type", 1}, {"fixed_amount", -1}}},
       400,
       nullptr},
      {"an unknown way", 1, product_, {{{"job_id", hair_}, {"type", 3}}}, 400, nullptr},
      {"one job twice",
       1,
       product_,
       {{{"job_id", hair_}}, {{"job_id", hair_}}},
       400,
       "同一岗位只能设置一条提成规则"},
      {"no job", 1, product_, {{{"rate", 5}}}, 400, nullptr},
      {"an unknown job", 1, product_, {{{"job_id", 999999}}}, 404, "岗位不存在"},
      {"a service as a product", 1, service_, nlohmann::json::array(), 404, "商品不存在"},
      {"a product as a service", 2, product_, nlohmann::json::array(), 404, "服务项目不存在"},
      {"quick payments other than 1", 3, 2, nlohmann::json::array(), 404, nullptr},
      {"an unknown kind", 5, 1, nlohmann::json::array(), 400, nullptr},
      {"an unknown card", 4, 999999, nlohmann::json::array(), 404, "会员卡不存在"},
  };
  for (const auto& b : bad) {
    const auto answer = save_rules(b.kind, b.object, b.configs);
    EXPECT_EQ(answer["code"], b.code) << b.name << " " << answer.dump();
    if (b.msg) {
      EXPECT_EQ(answer["msg"], b.msg) << b.name;
    }
  }
  // No product has rules, so each refused save in the list stored nothing.
  EXPECT_EQ(post("/api/store/commission/configured", {{"type", 1}}, admin_)["data"],
            nlohmann::json::array());
}

// The switch is off until set. The cashier can read it but not change it, and appointForm without
// enabled is refused with 400.
TEST_F(CommissionApi, RequestedStaffSwitch) {
  EXPECT_EQ(post("/api/store/commission/appointDetail", {}, admin_)["data"]["enabled"], false);
  set_appoint(true);
  const auto cashier = login_as_cashier();
  EXPECT_EQ(post("/api/store/commission/appointDetail", {}, cashier)["data"]["enabled"], true);
  set_appoint(false);
  EXPECT_EQ(post("/api/store/commission/appointDetail", {}, cashier)["data"]["enabled"], false);
  EXPECT_EQ(post("/api/store/commission/appointForm", {}, admin_)["code"], 400);
  EXPECT_EQ(post("/api/store/commission/appointForm", {{"enabled", true}}, cashier)["code"], 403);
}

TEST_F(CommissionApi, CalcFigures) {
  usual_rules();
  set_appoint(true);
  // The member is sent only in the "cost deducted" case; every other consume uses member_id 0.
  const auto member = id_of(
      post("/api/store/member/form", {{"name", "会员甲"}, {"mobile", "13600000001"}}, admin_));
  const auto cashier = login_as_cashier();
  // is_appoint 1 marks the staff member as requested by the customer.
  const auto staff = [](long long id, int appoint = 0) {
    return nlohmann::json{{"id", id}, {"is_appoint", appoint}};
  };
  // Builds one consume line with both price and real_price set to price and is_custom_price set to
  // 0.
  const auto consume = [&](long long item, nlohmann::json price, int number, nlohmann::json staffs,
                           long long member_id = 0) {
    return nlohmann::json{{"type", "consume"},
                          {"member_id", member_id},
                          {"products",
                           {{{"id", item},
                             {"type", 1},
                             {"price", price},
                             {"real_price", price},
                             {"number", number},
                             {"is_custom_price", 0},
                             {"staffs", staffs}}}}};
  };
  // Each expected tuple is matched by position against the answer list.
  struct Case {
    const char* name;
    nlohmann::json request;
    // Per staff member in order: commission, appoint_commission, performance.
    std::vector<std::tuple<long long, double, double, double>> expected;
  };
  // Worked figures: 10 % of 100 is 10; 10 % of 80 is 8; 3 × 2 uses is 6; 20 % of (50 − 20) is 6.
  // Requested: 10 + 5 % of 100 is 15; 3 × 2 + 2.5 × 2 is 11. A typed 10 plus a 2.5 reward is 12.5.
  // Two staff on 99.99 get performance 50 and 49.99, so the stylist earns 10 % of 50 = 5. For a
  // quick payment of 200: 1.5 % is 3 and 1 % is 2, so 5.
  const Case cases[] = {
      {"percentage", consume(product_, 100, 1, {staff(stylist_)}), {{stylist_, 10, 0, 100}}},
      {"price typed at the counter",
       consume(product_, 80, 1, {staff(stylist_)}),
       {{stylist_, 8, 0, 80}}},
      {"fixed amount per use",
       consume(product_, 100, 2, {staff(manicurist_)}),
       {{manicurist_, 6, 0, 200}}},
      {"cost deducted",
       consume(service_, 50, 1, {staff(stylist_)}, member),
       {{stylist_, 6, 0, 50}}},
      {"percentage reward",
       consume(product_, 100, 1, {staff(stylist_, 1)}),
       {{stylist_, 15, 5, 100}}},
      {"reward per use",
       consume(product_, 100, 2, {staff(manicurist_, 1)}),
       {{manicurist_, 11, 5, 200}}},
      {"typed 10 plus a reward of 2.50",
       consume(product_, 100, 1,
               {{{"id", manicurist_}, {"is_appoint", 1}, {"is_manual", 1}, {"commission", 10}}}),
       {{manicurist_, 12.5, 2.5, 100}}},
      {"typed commission without a reward",
       consume(product_, 100, 1,
               {{{"id", stylist_}, {"is_appoint", 0}, {"is_manual", 1}, {"commission", "7.77"}}}),
       {{stylist_, 7.77, 0, 100}}},
      {"two staff share the performance",
       consume(product_, 99.99, 1, {staff(stylist_), staff(manicurist_)}),
       {{stylist_, 5, 0, 50}, {manicurist_, 3, 0, 49.99}}},
      {"no job, no rule", consume(product_, 100, 1, {staff(trainee_, 1)}), {{trainee_, 0, 0, 100}}},
      {"nobody ticked", consume(product_, 100, 1, nlohmann::json::array()), {}},
      {"quick payment or top-up",
       {{"type", "fast-stored"}, {"amount", 200}, {"staffs", {staff(stylist_, 1)}}},
       {{stylist_, 5, 2, 200}}},
  };
  // The answer lists staff in the order they were sent, and an empty staffs list gives an empty
  // answer.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto answer = post("/api/store/commission/calc", c.request, cashier);
    ASSERT_EQ(answer["code"], 0) << answer.dump();
    const auto& list = answer["data"];
    ASSERT_EQ(list.size(), c.expected.size()) << list.dump();
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      const auto& [id, commission, appoint, performance] = c.expected[i];
      EXPECT_EQ(list[i]["id"], id);
      EXPECT_DOUBLE_EQ(list[i]["commission"].get<double>(), commission) << list.dump();
      EXPECT_DOUBLE_EQ(list[i]["appoint_commission"].get<double>(), appoint) << list.dump();
      EXPECT_DOUBLE_EQ(list[i]["performance"].get<double>(), performance) << list.dump();
    }
  }

  // Selling a card: 2 % of the price as the counter sells it, 5.00 more when requested.
  ASSERT_EQ(save_rules(4, card_,
                       {{{"job_id", hair_},
                         {"type", 2},
                         {"rate", 2},
                         {"appoint_type", 1},
                         {"appoint_value", 5}}})["code"],
            0);
  // The card is sold at 900 and not at its listed 1000. Two staff split the performance, 450 each.
  const auto card = post("/api/store/commission/openCard",
                         {{"card", {{"id", card_}, {"price", 900}}},
                          {"staffs", {staff(stylist_, 1), staff(manicurist_)}}},
                         cashier);
  ASSERT_EQ(card["code"], 0) << card.dump();
  // The stylist gets 2 % of the 450 share, which is 9, plus the fixed 5 reward, so 14. The
  // manicurist's job has no card rule and gets 0.
  EXPECT_EQ(card["data"][0]["commission"], 14);
  EXPECT_EQ(card["data"][0]["appoint_commission"], 5);
  EXPECT_EQ(card["data"][0]["performance"], 450);
  EXPECT_EQ(card["data"][1]["commission"], 0);

  // With the requested-staff reward off, being requested earns nothing extra.
  set_appoint(false);
  // The same requested stylist as in "percentage reward" now gets only the base 10 %.
  const auto plain = post("/api/store/commission/calc",
                          consume(product_, 100, 1, {staff(stylist_, 1)}), cashier)["data"];
  EXPECT_EQ(plain[0]["commission"], 10);
  EXPECT_EQ(plain[0]["appoint_commission"], 0);
}

TEST_F(CommissionApi, CalcRefusesIdsOfOtherStoresAndBrands) {
  usual_rules();
  // The branch of the same brand has its own items and staff.
  const auto branch = login_as_admin();
  // Expects the brand to list at least two stores, with the branch second.
  const auto stores = post("/api/store/account/brand-stores", {}, branch)["data"];
  ASSERT_EQ(
      post("/api/store/account/switch-store", {{"store_id", stores[1]["id"]}}, branch)["code"], 0);
  const auto branch_item = id_of(
      post("/api/store/product/form", {{"type", 1}, {"name", "分店商品"}, {"price", 10}}, branch));
  const auto branch_staff = id_of(post("/api/store/staff/form", {{"name", "分店员工"}}, branch));
  // A separately registered store counts as another brand. Its member must not be usable by this
  // store.
  const auto outsider = register_store("别家的店", "13912340010", "outsider-1");
  const auto foreign_member = id_of(
      post("/api/store/member/form", {{"name", "别家会员"}, {"mobile", "13600000002"}}, outsider));

  // Builds a consume line with just one staff member and no is_appoint.
  const auto request = [](long long item, long long staff, long long member) {
    return nlohmann::json{
        {"type", "consume"},
        {"member_id", member},
        {"products",
         {{{"id", item}, {"price", 10}, {"number", 1}, {"staffs", {{{"id", staff}}}}}}}};
  };
  struct Bad {
    const char* name;
    nlohmann::json body;
    int code;
    const char* msg;
  };
  // Each refusal checks both code and msg. The last three show calc checking duplicate staff, the
  // type name and its line list, not just ids.
  const Bad bad[] = {
      {"another store's item", request(branch_item, stylist_, 0), 404, "商品不存在"},
      {"another store's staff", request(product_, branch_staff, 0), 404, "员工不存在"},
      {"another brand's member", request(product_, stylist_, foreign_member), 404, "会员不存在"},
      {"a staff member twice",
       {{"type", "fast-stored"},
        {"amount", 1},
        {"staffs", {{{"id", stylist_}}, {{"id", stylist_}}}}},
       400,
       "同一员工不能重复选择"},
      {"an unknown kind", {{"type", "refund"}}, 400, "未知的计算类型：refund"},
      {"no lines",
       {{"type", "consume"}, {"products", nlohmann::json::array()}},
       400,
       "商品不能为空"},
      {"a negative price",
       {{"type", "consume"}, {"products", {{{"id", product_}, {"real_price", -1}}}}},
       400,
       "实际单价不能小于 0.00"},
  };
  // Every body is posted as the main store's admin, so the branch's ids count as foreign.
  for (const auto& b : bad) {
    const auto answer = post("/api/store/commission/calc", b.body, admin_);
    EXPECT_EQ(answer["code"], b.code) << b.name << " " << answer.dump();
    EXPECT_EQ(answer["msg"], b.msg) << b.name;
  }
  // The branch sees none of the main store's rules, and the main store none of the branch's.
  EXPECT_EQ(post("/api/store/commission/detail",
                 {{"configurable_type", 1}, {"configurable_id", product_}}, branch)["code"],
            404);
  // The main store's jobs are not found from the branch, even inside the same brand.
  EXPECT_EQ(post("/api/store/commission/form",
                 {{"configurable_type", 1},
                  {"configurable_id", branch_item},
                  {"configs", {{{"job_id", hair_}}}}},
                 branch)["msg"],
            "岗位不存在");
  // Rules saved by the main store do not appear in the branch's configured list, and the outsider
  // has no quick-payment rules.
  EXPECT_EQ(post("/api/store/commission/configured", {{"type", 1}}, branch)["data"],
            nlohmann::json::array());
  EXPECT_EQ(post("/api/store/commission/configured", {{"type", 3}}, outsider)["data"],
            nlohmann::json::array());
  // Card products of the branch, or deleted ones, are unknown here.
  const auto branch_card = id_of(post("/api/store/card/form",
                                      {{"type", 3},
                                       {"name", "分店储值卡"},
                                       {"price", 100},
                                       {"charge_money", "100"},
                                       {"valid_type", 1}},
                                      branch));
  // The branch's card and an id that was never created both give the same 404 and message from
  // openCard.
  for (const auto id : {branch_card, 999999LL}) {
    const auto card =
        post("/api/store/commission/openCard",
             {{"card", {{"id", id}, {"price", 100}}}, {"staffs", {{{"id", stylist_}}}}}, admin_);
    EXPECT_EQ(card["code"], 404);
    EXPECT_EQ(card["msg"], "会员卡不存在");
  }
  // After the card is destroyed, its own store can no longer sell it through openCard either.
  ASSERT_EQ(post("/api/store/card/destroy", {{"id", card_}}, admin_)["code"], 0);
  EXPECT_EQ(post("/api/store/commission/openCard",
                 {{"card", {{"id", card_}, {"price", 100}}}, {"staffs", {{{"id", stylist_}}}}},
                 admin_)["code"],
            404);
}

TEST_F(CommissionApi, DeletingAJobDropsItsRules) {
  usual_rules();
  const auto temp = id_of(post("/api/store/job/form", {{"name", "临时工"}}, admin_));
  // The rules read back can be saved again as they are. The rule for the new job is appended after
  // the two usual ones.
  auto configs = rules_of(1, product_);
  configs.push_back({{"job_id", temp}, {"type", 2}, {"rate", 1}});
  ASSERT_EQ(save_rules(1, product_, configs)["code"], 0);
  ASSERT_EQ(rules_of(1, product_).size(), 3u);
  // Destroying a job removes its rules from every object. The product keeps the other two rules in
  // their saved order.
  ASSERT_EQ(post("/api/store/job/destroy", {{"id", temp}}, admin_)["code"], 0);
  const auto left = rules_of(1, product_);
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0]["job_id"], hair_);
  EXPECT_EQ(left[1]["job_id"], nails_);
}

}  // namespace
}  // namespace korva::apitest
