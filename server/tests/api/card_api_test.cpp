// Card products over HTTP on SQLite and PostgreSQL: each type created and listed with the
// figures the server computes, the form's rules, the store a card and its items belong to,
// rights, and deletion.
#include <string>
#include <vector>

#include "../../areas/member/tests/member_api_fixture.hpp"

namespace korva::apitest {
namespace {

// SetUp creates three catalogue entries through create_item; the card forms refer to their ids.
class CardApi : public MemberApiTest {
 protected:
  void SetUp() override {
    MemberApiTest::SetUp();
    wash_ = create_item(2, "洗车");
    wax_ = create_item(2, "打蜡");
    oil_ = create_item(1, "机油");
  }

  // An empty token means the call is made as the administrator.
  nlohmann::json save(const nlohmann::json& form, const std::string& token = {}) {
    return post("/api/store/card/form", form, token.empty() ? admin_ : token);
  }

  // Returns the new card's id, or 0 when data is not an object, so a refused form fails the EXPECT
  // without throwing on a missing id.
  std::int64_t create(const nlohmann::json& form, const std::string& token = {}) {
    const auto answer = save(form, token);
    EXPECT_EQ(answer["code"], 0) << answer.dump() << " for " << form.dump();
    return answer["data"].is_object() ? answer["data"].value("id", std::int64_t{0}) : 0;
  }

  nlohmann::json cards(const nlohmann::json& filter = nlohmann::json::object(),
                       const std::string& token = {}) {
    const auto answer = post("/api/store/card/list", filter, token.empty() ? admin_ : token);
    EXPECT_EQ(answer["code"], 0) << answer.dump();
    return answer["data"];
  }

  // Looks the card up in one page of up to 1000 rows; returns JSON null when the card is not
  // found.
  nlohmann::json card(std::int64_t id) {
    const auto page = cards({{"pageSize", 1000}});
    for (const auto& row : page["list"]) {
      if (row["id"] == id) return row;
    }
    return nullptr;
  }

  // A valid form of each type.
  nlohmann::json count_card() const {
    // The item counts come as a number and as the numeric string "2", and the server stores both
    // as integers.
    return {{"type", 1},
            {"name", "洗车十次卡"},
            {"price", "199.90"},
            {"products",
             {{{"product_id", wash_}, {"name", "洗车"}, {"number", 10}},
              {{"product_id", wax_}, {"name", "打蜡"}, {"number", "2"}}}},
            {"valid_type", 1},
            {"sort", 3},
            {"remark", "第一行\n第二行"}};
  }
  // The second item gives its product as "id" rather than "product_id". The listing shows it under
  // product_id, so both keys are accepted.
  nlohmann::json universal_card() const {
    return {{"type", 2},
            {"name", "通用二十次"},
            {"price", 300},
            {"products_count", 20},
            {"products", {{{"product_id", wash_}, {"number", "1"}}, {{"id", wax_}, {"number", 3}}}},
            {"valid_type", 2},
            {"valid_days", 365}};
  }
  // Amounts come as a string, an integer and a fraction, all valid money inputs.
  nlohmann::json stored_card() const {
    return {{"type", 3},          {"name", "储值一千"}, {"price", 1000}, {"charge_money", "1000"},
            {"gift_money", 88.8}, {"valid_type", 1}};
  }
  // An item with number_type 2 is unlimited and has number 0; the one with number_type 1 is
  // limited to 5 uses.
  nlohmann::json duration_card() const {
    return {{"type", 4},
            {"name", "月卡"},
            {"price", 99},
            {"products",
             {{{"product_id", wash_}, {"number", 0}, {"number_type", 2}},
              {{"product_id", wax_}, {"number", 5}, {"number_type", 1}}}},
            {"valid_type", 2},
            {"valid_days", 30}};
  }

  std::int64_t wash_ = 0;
  std::int64_t wax_ = 0;
  std::int64_t oil_ = 0;
};

TEST_F(CardApi, EachTypeIsCreatedAndListedWithItsFigures) {
  const auto count = create(count_card());
  const auto universal = create(universal_card());
  const auto stored = create(stored_card());
  const auto duration = create(duration_card());

  const auto c = card(count);
  EXPECT_EQ(c["type"], 1);
  EXPECT_EQ(c["type_name"], "次卡");
  EXPECT_EQ(c["name"], "洗车十次卡");
  // The price "199.90" is listed as the number 199.9.
  EXPECT_EQ(c["price"], 199.9);
  EXPECT_EQ(c["sort"], 3);
  EXPECT_EQ(c["remark"], "第一行\n第二行");
  EXPECT_EQ(c["valid_type"], 1);
  EXPECT_EQ(c["valid_days"], 0);
  EXPECT_EQ(c["sales_count"], 0);
  EXPECT_EQ(c["total_money"], 0);
  ASSERT_EQ(c["products"].size(), 2u);
  // Each listed item repeats the product id as id and defaults number_type to 1.
  EXPECT_EQ(c["products"][0], nlohmann::json({{"id", wash_},
                                              {"product_id", wash_},
                                              {"name", "洗车"},
                                              {"number", 10},
                                              {"number_type", 1}}));
  EXPECT_EQ(c["products"][1]["name"], "打蜡");
  EXPECT_EQ(c["products"][1]["number"], 2);

  const auto u = card(universal);
  EXPECT_EQ(u["type_name"], "通卡");
  EXPECT_EQ(u["products_count"], 20);
  EXPECT_EQ(u["valid_type"], 2);
  EXPECT_EQ(u["valid_days"], 365);
  EXPECT_EQ(u["products"][0]["number"], 1);  // uses per consumption
  EXPECT_EQ(u["products"][1]["product_id"], wax_);
  EXPECT_EQ(u["products"][1]["number"], 3);

  const auto s = card(stored);
  EXPECT_EQ(s["type_name"], "储值卡");
  EXPECT_EQ(s["charge_money"], 1000);
  EXPECT_EQ(s["gift_money"], 88.8);
  EXPECT_EQ(s["total_money"], 1088.8);  // what the card brings: amount and bonus
  EXPECT_EQ(s["grade_id"], nullptr);
  EXPECT_TRUE(s["products"].empty());

  const auto d = card(duration);
  EXPECT_EQ(d["type_name"], "时长卡");
  EXPECT_EQ(d["valid_type"], 2);
  EXPECT_EQ(d["valid_days"], 30);
  EXPECT_EQ(d["products"][0]["number_type"], 2);
  EXPECT_EQ(d["products"][0]["number"], 0);
  EXPECT_EQ(d["products"][1]["number_type"], 1);
  EXPECT_EQ(d["products"][1]["number"], 5);

  // Smaller sort first, then newest first.
  std::vector<std::int64_t> order;
  const auto page = cards();
  for (const auto& row : page["list"]) order.push_back(row["id"]);
  // All cards have sort 0 except the count card with 3, so the sort-0 cards come first, newest
  // first, and the count card comes last.
  EXPECT_EQ(order, (std::vector<std::int64_t>{duration, stored, universal, count}));
}

TEST_F(CardApi, OnlyTheKeysOfTheTypeAreKept) {
  // A stored-value card carries no items; a count card no amounts; a duration card is always
  // limited in time; an unlimited item has no number; a permanent card no days.
  auto stored = stored_card();
  // On a stored-value card the items and products_count are dropped. The missing bonus becomes 0,
  // so total_money is just the 1000 charged.
  stored["products"] = {{{"product_id", wash_}, {"number", 3}}};
  stored["products_count"] = 9;
  stored.erase("gift_money");
  const auto s = card(create(stored));
  EXPECT_TRUE(s["products"].empty());
  EXPECT_EQ(s["products_count"], 0);
  EXPECT_EQ(s["gift_money"], 0);
  EXPECT_EQ(s["total_money"], 1000);

  auto count = count_card();
  count["charge_money"] = 50;
  count["grade_id"] = 1;
  // Setting valid_type 1 makes the card permanent, so valid_days falls back to 0 along with the
  // amounts and grade.
  count["valid_days"] = 30;
  const auto c = card(create(count));
  EXPECT_EQ(c["charge_money"], 0);
  EXPECT_EQ(c["grade_id"], nullptr);
  EXPECT_EQ(c["valid_days"], 0);

  auto duration = duration_card();
  // A duration card is forced to valid_type 2, and its unlimited item loses the 7.
  duration["valid_type"] = 1;
  duration["products"][0]["number"] = 7;
  const auto d = card(create(duration));
  EXPECT_EQ(d["valid_type"], 2);
  EXPECT_EQ(d["products"][0]["number"], 0);

  // An item of an all-purpose card without a number takes one use per consumption.
  auto universal = universal_card();
  universal["products"][0].erase("number");
  EXPECT_EQ(card(create(universal))["products"][0]["number"], 1);
}

TEST_F(CardApi, StoredValueCardWithAGradeOfTheBrand) {
  const auto grade = post("/api/store/member/grade/form", {{"name", "金卡"}}, admin_);
  ASSERT_EQ(grade["code"], 0) << grade.dump();
  auto form = stored_card();
  // The card keeps the id of a grade created by the same brand.
  form["grade_id"] = grade["data"]["id"];
  const auto id = create(form);
  EXPECT_EQ(card(id)["grade_id"], grade["data"]["id"]);

  // A grade of another brand is not found.
  const auto outsider = register_store("别家的店", "13912340007", "outsider-1");
  const auto theirs = post("/api/store/member/grade/form", {{"name", "别家的等级"}}, outsider);
  ASSERT_EQ(theirs["code"], 0) << theirs.dump();
  // Reusing the form with the other brand's grade gives a 404 rather than storing a foreign grade.
  form["grade_id"] = theirs["data"]["id"];
  const auto refused = save(form);
  EXPECT_EQ(refused["code"], 404);
  EXPECT_EQ(refused["msg"], "会员等级不存在");
}

// The test is table-driven: each case saves a broken form and expects an exact code and message. A
// total of 0 at the end proves no case was stored.
TEST_F(CardApi, FormRulesRefuseWhatBreaksThem) {
  struct Case {
    const char* what;
    nlohmann::json form;
    int code;
    const char* msg;
  };
  // with() takes the form by value, so the base form is never changed. A null value removes the
  // key and any other value replaces it; nullptr converts to JSON null.
  const auto with = [](nlohmann::json form, const char* key, nlohmann::json value) {
    if (value.is_null()) {
      form.erase(key);
    } else {
      form[key] = std::move(value);
    }
    return form;
  };
  // count_item and duration_item keep a valid card and swap in a single item to test.
  auto count_item = [&](nlohmann::json item) {
    auto form = count_card();
    form["products"] = nlohmann::json::array({std::move(item)});
    return form;
  };
  auto duration_item = [&](nlohmann::json item) {
    auto form = duration_card();
    form["products"] = nlohmann::json::array({std::move(item)});
    return form;
  };
  // 51 and 181 characters are each one over their limits of 50 and 180.
  const std::string fifty_one(51, 'a');
  const std::string long_remark(181, 'x');
  // Items naming product 1 fail with 400 before any lookup, while product 999999 fails with 404 as
  // unknown. So shape and range are checked before items are looked up. "10000000.00" is one digit
  // over 9999999.99. An id in the form means editing, which is refused with 422.
  const std::vector<Case> cases = {
      {"no type", with(count_card(), "type", nullptr), 400, "卡项类型不能为空"},
      {"type 5", with(count_card(), "type", 5), 400, "卡项类型应在 1 到 4 之间"},
      {"no name", with(count_card(), "name", "  "), 400, "卡项名称不能为空"},
      {"long name", with(count_card(), "name", fifty_one), 400, "卡项名称最多 50 个字符"},
      {"no price", with(count_card(), "price", nullptr), 400, "请输入售价"},
      {"negative price", with(count_card(), "price", -1), 400, "售价不能小于 0.00"},
      {"three decimals", with(count_card(), "price", "1.005"), 400,
       "参数 price 应为金额（元，最多两位小数）"},
      {"count card without items", with(count_card(), "products", nlohmann::json::array()), 400,
       "请选择卡项内容"},
      {"duration card without items", with(duration_card(), "products", nullptr), 400,
       "请选择卡项内容"},
      {"universal card without items", with(universal_card(), "products", nullptr), 400,
       "请选择卡项内容"},
      {"item without id", count_item({{"number", 1}}), 400, "卡项内容不能为空"},
      {"count item without uses", count_item({{"product_id", 1}}), 400, "次数不能为空"},
      {"count item of 0 uses", count_item({{"product_id", 1}, {"number", 0}}), 400,
       "次数应在 1 到 99999 之间"},
      {"count item of 100000 uses", count_item({{"product_id", 1}, {"number", 100000}}), 400,
       "次数应在 1 到 99999 之间"},
      {"counted duration item without uses",
       duration_item({{"product_id", 1}, {"number_type", 1}, {"number", ""}}), 400, "次数不能为空"},
      {"duration item of kind 3", duration_item({{"product_id", 1}, {"number_type", 3}}), 400,
       "次数类型应在 1 到 2 之间"},
      {"item twice",
       with(count_card(), "products",
            {{{"product_id", 1}, {"number", 1}}, {{"id", 1}, {"number", 2}}}),
       400, "卡项内容中有重复的项目"},
      {"universal uses per consumption 0",
       with(universal_card(), "products", {{{"product_id", 1}, {"number", "0"}}}), 400,
       "每次消费扣除次数应在 1 到 99999 之间"},
      {"universal uses per consumption not a number",
       with(universal_card(), "products", {{{"product_id", 1}, {"number", "1.5"}}}), 400,
       "参数 products[0].number 应为整数"},
      {"universal card without total", with(universal_card(), "products_count", nullptr), 400,
       "请输入包含项目的总次数"},
      {"universal card total 0", with(universal_card(), "products_count", 0), 400,
       "包含项目的总次数应在 1 到 99999 之间"},
      {"stored card without amount", with(stored_card(), "charge_money", ""), 400,
       "请输入储值金额"},
      {"stored amount over ten characters", with(stored_card(), "charge_money", "10000000.00"), 400,
       "储值金额不能大于 9999999.99"},
      {"negative bonus", with(stored_card(), "gift_money", -5), 400, "赠送金额不能小于 0.00"},
      {"limited without days", with(count_card(), "valid_type", 2), 400, "请输入有效天数"},
      {"limited with 0 days", with(universal_card(), "valid_days", 0), 400, "请输入有效天数"},
      {"limited with negative days", with(universal_card(), "valid_days", -3), 400,
       "请输入有效天数"},
      {"duration card without days", with(duration_card(), "valid_days", nullptr), 400,
       "请输入有效天数"},
      {"valid type 3", with(count_card(), "valid_type", 3), 400, "有效期应在 1 到 2 之间"},
      {"long remark", with(count_card(), "remark", long_remark), 400, "备注最多 180 个字符"},
      {"negative sort", with(count_card(), "sort", -1), 400, "排序应在 0 到 999999999 之间"},
      {"unknown item", count_item({{"product_id", 999999}, {"number", 1}}), 404,
       "卡项内容中的商品或服务不存在"},
      {"an id: saved cards are not edited", with(count_card(), "id", 1), 422,
       "卡项保存后不能修改，请删除后重新添加"},
  };
  // EXPECT rather than ASSERT lets every failing case be reported in one run.
  for (const auto& c : cases) {
    const auto answer = save(c.form);
    EXPECT_EQ(answer["code"], c.code) << c.what << ": " << answer.dump();
    EXPECT_EQ(answer["msg"], c.msg) << c.what;
  }
  EXPECT_EQ(cards()["total"], 0);
}

TEST_F(CardApi, ListFiltersByTypeAndKeywordsAndPages) {
  create(count_card());
  create(universal_card());
  create(stored_card());
  // The % in the name tests whether keyword search treats it as a plain character.
  auto percent = stored_card();
  percent["name"] = "100%储值";
  create(percent);
  const auto names = [&](const nlohmann::json& filter) {
    std::vector<std::string> out;
    const auto page = cards(filter);
    for (const auto& row : page["list"]) out.push_back(row["name"]);
    return out;
  };
  // Type 0 means no type filter, so all four cards are counted.
  EXPECT_EQ(cards({{"type", 0}})["total"], 4);
  // Both stored-value cards have sort 0, so the newer one, 100%储值, comes first.
  EXPECT_EQ(names({{"type", 3}}), (std::vector<std::string>{"100%储值", "储值一千"}));
  EXPECT_EQ(names({{"type", 1}}), (std::vector<std::string>{"洗车十次卡"}));
  EXPECT_EQ(cards({{"type", 4}})["total"], 0);
  EXPECT_EQ(cards({{"type", 4}})["list"], nlohmann::json::array());
  // The card sale screen searches by name; % and _ are plain characters.
  EXPECT_EQ(names({{"keywords", "储值"}}), (std::vector<std::string>{"100%储值", "储值一千"}));
  EXPECT_EQ(names({{"keywords", "%"}}), (std::vector<std::string>{"100%储值"}));
  // _ matches nothing: if it acted as a pattern wildcard, it would match every name.
  EXPECT_EQ(names({{"keywords", "_"}}), std::vector<std::string>{});
  // Paging keys and a stray "total" key in the filter are accepted alongside keywords.
  EXPECT_EQ(names({{"keywords", "洗车"}, {"page", 1}, {"pageSize", 20}, {"total", 0}}),
            (std::vector<std::string>{"洗车十次卡"}));
  // Four cards at three per page leave one on page 2.
  const auto second = cards({{"page", 2}, {"pageSize", 3}});
  EXPECT_EQ(second["total"], 4);
  EXPECT_EQ(second["page"], 2);
  EXPECT_EQ(second["list"].size(), 1u);
  EXPECT_EQ(post("/api/store/card/list", {{"type", 5}}, admin_)["code"], 400);
}

TEST_F(CardApi, CardsAndTheirItemsBelongToTheStore) {
  const auto ours = create(count_card());
  const auto outsider = register_store("别家的店", "13912340007", "outsider-1");
  // The branch of the same brand: the administrator switches to it.
  const auto branch = login_as_admin();
  const auto stores = post("/api/store/account/brand-stores", {}, branch)["data"];
  ASSERT_EQ(
      post("/api/store/account/switch-store", {{"store_id", stores[1]["id"]}}, branch)["code"], 0);
  const auto branch_item = create_item(2, "分店洗车", branch);
  const auto outsider_item = create_item(2, "别家洗车", outsider);

  // To both the branch and the outsider, the main store's card looks absent: they cannot list it,
  // and deleting it gives 404, not 403. count_card names the main store's items, so saving it from
  // their side gives 404 too.
  for (const auto& token : {branch, outsider}) {
    EXPECT_EQ(cards({}, token)["total"], 0);
    const auto gone = post("/api/store/card/destroy", {{"id", ours}}, token);
    EXPECT_EQ(gone["code"], 404);
    EXPECT_EQ(gone["msg"], "卡项不存在");
    // Our items are not theirs to sell.
    const auto borrowed = save(count_card(), token);
    EXPECT_EQ(borrowed["code"], 404);
    EXPECT_EQ(borrowed["msg"], "卡项内容中的商品或服务不存在");
  }
  // Nor theirs ours, a deleted item of ours neither.
  for (const auto item : {branch_item, outsider_item}) {
    auto form = count_card();
    form["products"] = {{{"product_id", item}, {"number", 1}}};
    EXPECT_EQ(save(form)["code"], 404);
  }
  // Once oil_ is deleted, a card naming it is refused like an unknown item.
  ASSERT_EQ(post("/api/store/product/destroy", {{"id", oil_}}, admin_)["code"], 0);
  auto form = count_card();
  form["products"] = {{{"product_id", oil_}, {"number", 1}}};
  EXPECT_EQ(save(form)["code"], 404);

  // The branch keeps a catalogue of its own.
  auto theirs = count_card();
  theirs["products"] = {{{"product_id", branch_item}, {"number", 4}}};
  // The branch can build a card from its own item, and the listing shows that item's name.
  create(theirs, branch);
  EXPECT_EQ(cards({}, branch)["list"][0]["products"][0]["name"], "分店洗车");
  // The branch's card does not appear in the main store's list.
  EXPECT_EQ(cards()["total"], 1);
}

TEST_F(CardApi, DeletedCardsLeaveTheCatalogue) {
  const auto first = create(count_card());
  const auto second = create(stored_card());
  EXPECT_EQ(post("/api/store/card/destroy", {{"id", first}}, admin_)["code"], 0);
  const auto left = cards();
  EXPECT_EQ(left["total"], 1);
  EXPECT_EQ(left["list"][0]["id"], second);
  // Deleting the same card again gives 404, and a request without an id gives 400.
  const auto again = post("/api/store/card/destroy", {{"id", first}}, admin_);
  EXPECT_EQ(again["code"], 404);
  EXPECT_EQ(post("/api/store/card/destroy", {}, admin_)["code"], 400);
  // An item in a deleted card may still be deleted and the card's row stays for its holders.
  EXPECT_EQ(rows_in("cards"), 2);
}

// A cashier without card:form cannot create or delete cards but can still list them; a request
// with no token gets 401.
TEST_F(CardApi, WritesNeedTheCardKeyWhileTheListIsOpen) {
  const auto id = create(count_card());
  const auto cashier = login_as_cashier();
  const auto made = save(count_card(), cashier);
  EXPECT_EQ(made["code"], 403);
  EXPECT_EQ(made["msg"], "没有操作权限：卡项设置（card:form）");
  EXPECT_EQ(post("/api/store/card/destroy", {{"id", id}}, cashier)["code"], 403);
  EXPECT_EQ(cards({{"keywords", "洗车"}}, cashier)["total"], 1);
  EXPECT_EQ(post("/api/store/card/list", {}, "")["code"], 401);
}

}  // namespace
}  // namespace korva::apitest
