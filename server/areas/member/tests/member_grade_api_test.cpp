// Member grades over HTTP: discount rules, linked items, deletion while in use.
#include "member_api_fixture.hpp"

namespace korva::apitest {
namespace {

// Uses the member fixture unchanged for the grade endpoints.
class GradeApi : public MemberApiTest {};

TEST_F(GradeApi, GradeKeepsItsDiscountRulesAndLinkedItems) {
  const auto wash = create_item(2, "洗车");
  const auto wax = create_item(1, "车蜡");
  // wash appears twice in product_ids to check that duplicate links are dropped.
  const nlohmann::json grade = {{"name", "金卡"},
                                {"has_discount", 1},
                                {"discount", "8.5"},
                                {"fast_consume_discount", 1},
                                {"balance_only", 1},
                                {"item_limit", 1},
                                {"product_ids", {wax, wash, wash}},
                                {"remark", "年费会员"}};
  const auto saved = post("/api/store/member/grade/form", grade, admin_);
  ASSERT_EQ(saved["code"], 0) << saved.dump();
  const auto id = saved["data"]["id"];
  create_member({{"name", "甲"}, {"mobile", "13900000001"}, {"grade_id", id}});
  // The second member is trashed straight away so the count below can exclude it.
  const auto trashed = create_member({{"name", "乙"}, {"mobile", "13900000002"}, {"grade_id", id}});
  ASSERT_EQ(post("/api/store/member/destroy", {{"id", trashed}}, admin_)["code"], 0);

  const auto rows = post("/api/store/member/grade/list", {}, admin_)["data"];
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["name"], "金卡");
  // The discount sent as the string "8.5" comes back as the number 8.5.
  EXPECT_EQ(rows[0]["discount"], 8.5);
  EXPECT_EQ(rows[0]["has_discount"], 1);
  EXPECT_EQ(rows[0]["fast_consume_discount"], 1);
  EXPECT_EQ(rows[0]["balance_only"], 1);
  EXPECT_EQ(rows[0]["item_limit"], 1);
  EXPECT_EQ(rows[0]["remark"], "年费会员");
  EXPECT_EQ(rows[0]["members_count"], 1);  // deleted members are not counted
  // With base set, the list returns only each grade's id and name.
  EXPECT_EQ(post("/api/store/member/grade/list", {{"base", true}}, admin_)["data"],
            nlohmann::json::array({{{"id", id}, {"name", "金卡"}}}));

  const auto detail = post("/api/store/member/grade/detail", {{"id", id}}, admin_)["data"];
  // The three ids sent collapse to two, with wash listed before wax although wax was sent first.
  EXPECT_EQ(detail["product_ids"], nlohmann::json({wash, wax}));
  // The links are split by item type: the service (type 2) goes under link_service_ids and the
  // product (type 1) under link_product_ids.
  ASSERT_EQ(detail["link_service_ids"].size(), 1u);
  EXPECT_EQ(detail["link_service_ids"][0]["product_id"], wash);
  EXPECT_EQ(detail["link_service_ids"][0]["name"], "洗车");
  ASSERT_EQ(detail["link_product_ids"].size(), 1u);
  EXPECT_EQ(detail["link_product_ids"][0]["product_id"], wax);

  // Without a discount the value is dropped; "all items" drops the links.
  ASSERT_EQ(post("/api/store/member/grade/form",
                 {{"id", id},
                  {"name", "金卡"},
                  {"has_discount", 0},
                  {"discount", "3"},
                  {"product_ids", {wash}}},
                 admin_)["code"],
            0);
  // has_discount 0 drops the "3" that was sent, and leaving item_limit out clears it to 0, which
  // also drops the wash link.
  const auto plain = post("/api/store/member/grade/detail", {{"id", id}}, admin_)["data"];
  EXPECT_EQ(plain["has_discount"], 0);
  EXPECT_EQ(plain["discount"], nullptr);
  EXPECT_EQ(plain["item_limit"], 0);
  EXPECT_EQ(plain["fast_consume_discount"], 0);
  EXPECT_EQ(plain["product_ids"], nlohmann::json::array());
  EXPECT_EQ(plain["link_service_ids"], nlohmann::json::array());
}

// Checks each grade form refusal with its code and message, using one existing grade and an item
// from another brand.
TEST_F(GradeApi, GradeFormRefusesValuesOutsideTheRules) {
  const auto wash = create_item(2, "洗车");
  // 银卡 exists from here on, so saving that name again below answers 409.
  ASSERT_EQ(post("/api/store/member/grade/form", {{"name", "银卡"}}, admin_)["code"], 0);
  const auto outsider = register_store("别家的店", "13912340002", "outsider-1");
  // An item of another brand is treated like a missing one, so the grade form reports that some
  // items do not exist.
  const auto foreign_item = create_item(2, "别家的洗车", outsider);
  const struct {
    nlohmann::json body;
    int code;
    const char* message;
  } cases[] = {
      {{{"name", ""}}, 400, "等级名称不能为空"},
      {{{"name", "一二三四五六七八九十十"}}, 400, "等级名称最多 10 个字符"},
      {{{"name", "银卡"}}, 409, "等级名称已存在"},
      {{{"name", "金卡"}, {"has_discount", 1}}, 400, "请输入等级折扣"},
      {{{"name", "金卡"}, {"has_discount", 1}, {"discount", ""}}, 400, "请输入等级折扣"},
      {{{"name", "金卡"}, {"has_discount", 1}, {"discount", "0.05"}},
       400,
       "等级折扣应在 0.1 到 9.9 折之间"},
      {{{"name", "金卡"}, {"has_discount", 1}, {"discount", 10}},
       400,
       "等级折扣应在 0.1 到 9.9 折之间"},
      {{{"name", "金卡"}, {"has_discount", 1}, {"discount", "9.95"}},
       400,
       "等级折扣应在 0.1 到 9.9 折之间"},
      {{{"name", "金卡"}, {"has_discount", 1}, {"discount", "八折"}},
       400,
       "参数 discount 应为折扣（0 到 10 折，最多两位小数）"},
      {{{"name", "金卡"}, {"item_limit", 1}}, 400, "请选择享受折扣的项目"},
      {{{"name", "金卡"}, {"item_limit", 1}, {"product_ids", nlohmann::json::array()}},
       400,
       "请选择享受折扣的项目"},
      {{{"name", "金卡"}, {"item_limit", 1}, {"product_ids", {wash, 99999}}},
       400,
       "部分折扣项目不存在或已删除，请重新选择"},
      {{{"name", "金卡"}, {"item_limit", 1}, {"product_ids", {foreign_item}}},
       400,
       "部分折扣项目不存在或已删除，请重新选择"},
      {{{"name", "金卡"}, {"remark", "一二三四五六七八九十十"}}, 400, "备注最多 10 个字符"},
      {{{"id", 99999}, {"name", "金卡"}}, 404, "会员等级不存在"},
  };
  // Each body is a fresh grade apart from the last one, so none of them may save.
  for (const auto& c : cases) {
    const auto answer = post("/api/store/member/grade/form", c.body, admin_);
    EXPECT_EQ(answer["code"], c.code) << c.body.dump();
    EXPECT_EQ(answer["msg"], c.message) << c.body.dump();
  }
  // Only 银卡 exists: none of the refused bodies created a grade.
  EXPECT_EQ(post("/api/store/member/grade/list", {}, admin_)["data"].size(), 1u);
  // The edges of the range are fine.
  EXPECT_EQ(post("/api/store/member/grade/form",
                 {{"name", "最低"}, {"has_discount", 1}, {"discount", 0.1}}, admin_)["code"],
            0);
  // Both range edges are accepted, 0.1 given as a number and 9.9 as a string.
  EXPECT_EQ(post("/api/store/member/grade/form",
                 {{"name", "最高"}, {"has_discount", 1}, {"discount", "9.9"}}, admin_)["code"],
            0);
}

// Checks that a grade with a live member cannot be deleted, and that grades are shared across a
// brand's stores.
TEST_F(GradeApi, GradeInUseCannotBeDeleted) {
  const auto gold = post("/api/store/member/grade/form", {{"name", "金卡"}}, admin_)["data"]["id"];
  const auto silver =
      post("/api/store/member/grade/form", {{"name", "银卡"}}, admin_)["data"]["id"];
  const auto member =
      create_member({{"name", "甲"}, {"mobile", "13900000001"}, {"grade_id", gold}});
  const auto refused = post("/api/store/member/grade/destroy", {{"id", gold}}, admin_);
  // The refusal is 422 and gives the number of members still on the grade, here 1.
  EXPECT_EQ(refused["code"], 422);
  EXPECT_EQ(refused["msg"], "该等级下还有 1 位会员，请先调整他们的等级后再删除");
  ASSERT_EQ(post("/api/store/member/form",
                 {{"id", member}, {"name", "甲"}, {"mobile", "13900000001"}, {"grade_id", silver}},
                 admin_)["code"],
            0);
  // Once the member moves to silver, gold can be deleted; a second delete answers 404.
  EXPECT_EQ(post("/api/store/member/grade/destroy", {{"id", gold}}, admin_)["code"], 0);
  EXPECT_EQ(post("/api/store/member/grade/destroy", {{"id", gold}}, admin_)["code"], 404);

  // Grades belong to the brand: every store sees them, other brands do not.
  const auto stores = post("/api/store/account/brand-stores", {}, admin_)["data"];
  ASSERT_EQ(
      post("/api/store/account/switch-store", {{"store_id", stores[1]["id"]}}, admin_)["code"], 0);
  // base accepts 1 as well as true; the branch store sees the one remaining grade.
  EXPECT_EQ(post("/api/store/member/grade/list", {{"base", 1}}, admin_)["data"].size(), 1u);
  const auto outsider = register_store("别家的店", "13912340002", "outsider-1");
  EXPECT_EQ(post("/api/store/member/grade/list", {}, outsider)["data"].size(), 0u);
  EXPECT_EQ(post("/api/store/member/grade/detail", {{"id", silver}}, outsider)["code"], 404);
  EXPECT_EQ(post("/api/store/member/grade/destroy", {{"id", silver}}, outsider)["code"], 404);
  EXPECT_EQ(
      post("/api/store/member/grade/form", {{"id", silver}, {"name", "抢走"}}, outsider)["code"],
      404);
  // A member form from another brand that names this brand's grade gets "grade not found", the
  // same message as for an id that does not exist.
  EXPECT_EQ(
      post("/api/store/member/form",
           {{"name", "乙"}, {"mobile", "13900000002"}, {"grade_id", silver}}, outsider)["msg"],
      "会员等级不存在");
}

}  // namespace
}  // namespace korva::apitest
