// The store record: reading, saving the whole form, and text stored as typed.
#include "handler_fixture.hpp"

namespace korva::server::testing {
namespace {

class StoreTest : public HandlerFixture {};

// Posts a full form that also carries balance and id, then checks that detail returns each
// editable key unchanged, that images come back flattened, and that those two server-kept fields
// are not taken from the body.
TEST_F(StoreTest, SavesTheWholeRecord) {
  const auto owner = seed_brand("总店", "13900000001");
  const nlohmann::json record = {
      {"name", "柯沃总店"},
      {"avatar", "https://cdn.example/a.png"},
      {"industry_id", 21},
      {"province", "浙江省"},
      {"city", "杭州市"},
      {"area", "西湖区"},
      {"address", "文三路 1 号"},
      {"contact_name", "王五"},
      {"contact_mobile", "13912345678"},
      {"contact_wechat", "wangwu"},
      {"official_account_qrcode", "/uploads/1/202506/qr.png"},
      {"images", {"https://cdn.example/1.png", {{"url", "https://cdn.example/2.png"}}}},
      {"introduction", "第一行\n第二行"},
      {"balance", 99999},
      {"id", 12345}};
  // Every call in this suite that is expected to succeed checks for answer code 0.
  ASSERT_EQ(code_of(post("/api/store/form", record, owner.token)), 0);
  const auto detail = post("/api/store/detail", {}, owner.token)["data"];
  for (const auto* key :
       {"name", "avatar", "industry_id", "province", "city", "area", "address", "contact_name",
        "contact_mobile", "contact_wechat", "official_account_qrcode", "introduction"}) {
    EXPECT_EQ(detail[key], record[key]) << key;
  }
  // The form mixed a plain string with an object holding a url member, and detail answers both as
  // plain strings in the same order.
  EXPECT_EQ(detail["images"],
            nlohmann::json({"https://cdn.example/1.png", "https://cdn.example/2.png"}));
  // The body sent balance 99999 and id 12345, yet detail shows 0 and the seeded store's own id.
  EXPECT_EQ(detail["balance"], 0);
  EXPECT_EQ(detail["id"], owner.store_id);

  // Keys left out are cleared: the form always sends the whole record.
  ASSERT_EQ(code_of(post("/api/store/form", {{"name", "柯沃总店"}}, owner.token)), 0);
  const auto cleared = post("/api/store/detail", {}, owner.token)["data"];
  // A missing key is cleared to the empty value of its kind: text becomes "", industry_id becomes
  // null, and images becomes an empty array.
  EXPECT_EQ(cleared["address"], "");
  EXPECT_EQ(cleared["industry_id"], nullptr);
  EXPECT_EQ(cleared["images"], nlohmann::json::array());
}

// Each case breaks exactly one rule and must get code 400 with that rule's exact message. Cases
// after the first set name to "a" so that the name rule passes and the field under test is the one
// that fails. Each limit is crossed by one: 31 characters where 30 are allowed, 12 digits where 11
// are, 6 images where 5 are, and 181 characters where 180 are.
TEST_F(StoreTest, RefusesValuesOutsideTheRules) {
  const auto owner = seed_brand("总店", "13900000001");
  const struct {
    nlohmann::json body;
    const char* message;
  } cases[] = {
      {{{"name", ""}}, "店铺名称不能为空"},
      {{{"name", std::string(31, 'x')}}, "店铺名称最多 30 个字符"},
      {{{"name", "a"}, {"contact_mobile", "139-1234"}}, "联系电话只能填写数字"},
      {{{"name", "a"}, {"contact_mobile", "139123456789"}}, "联系电话最多 11 个字符"},
      {{{"name", "a"}, {"avatar", "javascript:alert(1)"}}, "头像应为 http(s) 图片地址"},
      {{{"name", "a"}, {"avatar", "//evil.example/x.png"}}, "头像应为 http(s) 图片地址"},
      {{{"name", "a"}, {"images", {"a", "b", "c", "d", "e", "f"}}}, "门店图片最多 5 张"},
      {{{"name", "a"}, {"industry_id", 77}}, "请选择行业"},
      {{{"name", "a"}, {"introduction", std::string(181, 'x')}}, "门店简介最多 180 个字符"},
  };
  for (const auto& c : cases) {
    const auto answer = post("/api/store/form", c.body, owner.token);
    // The dumped body labels a failure, so a broken case can be told apart from the others.
    EXPECT_EQ(code_of(answer), 400) << c.body.dump();
    EXPECT_EQ(answer["msg"], c.message) << c.body.dump();
  }
}

// The values hold quotes, comment markers, LIKE wildcards and a backslash. The save must succeed
// and each value must come back byte for byte.
TEST_F(StoreTest, SqlMetacharactersAreJustText) {
  const auto owner = seed_brand("总店", "13900000001");
  const std::string nasty = "x'); DROP TABLE stores;--";
  const nlohmann::json record = {{"name", "a' OR '1'='1"},  {"province", "');--"},
                                 {"city", "\"; --"},        {"area", "%_\\"},
                                 {"address", nasty},        {"contact_name", "'--"},
                                 {"contact_wechat", nasty}, {"introduction", nasty}};
  const auto saved = post("/api/store/form", record, owner.token);
  ASSERT_EQ(code_of(saved), 0) << saved.dump();
  const auto detail = post("/api/store/detail", {}, owner.token)["data"];
  for (const auto& [key, value] : record.items()) EXPECT_EQ(detail[key], value) << key;
  // The stores table is read straight from the pool. A count of 1 shows the save updated the
  // seeded row, left the table in place and added no row.
  soci::session sql(db_->pool());
  long long stores = 0;
  sql << "SELECT COUNT(*) FROM stores", soci::into(stores);
  EXPECT_EQ(stores, 1);
}

// Any store token gets the same fixed image address back under data.image.
TEST_F(StoreTest, ContactPictureIsTheConfiguredOne) {
  const auto owner = seed_brand("总店", "13900000001");
  EXPECT_EQ(post("/api/store/contact", {}, owner.token)["data"]["image"],
            "https://example.test/contact.png");
}

// The industry list is read with get and no token. Each child holds only id and name, and a group
// without children has no children key at all, not an empty array.
TEST_F(StoreTest, IndustryTreeHasChildrenOnlyWhereThereAreAny) {
  const auto tree = get("/api/common/industry")["data"];
  ASSERT_FALSE(tree.empty());
  EXPECT_EQ(tree[0]["name"], "美业");
  EXPECT_EQ(tree[0]["children"][0], (nlohmann::json{{"id", 11}, {"name", "美发"}}));
  const auto& last = tree.back();
  EXPECT_EQ(last["name"], "其他");
  EXPECT_FALSE(last.contains("children"));
}

}  // namespace
}  // namespace korva::server::testing
