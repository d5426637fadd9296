// Members over HTTP: the form, the recycle bin, search, masking and brand sharing.
#include "member_api_fixture.hpp"

namespace korva::apitest {
namespace {

// Uses the shared fixture unchanged: the administrator is signed in before each test.
class MemberApi : public MemberApiTest {};

TEST_F(MemberApi, FormSavesTheWholeRecord) {
  // The grade's id is taken from the grade form's answer so the member can point at it.
  const auto grade = post("/api/store/member/grade/form", {{"name", "金卡"}}, admin_)["data"]["id"];
  const nlohmann::json record = {{"name", "张三"},
                                 {"mobile", "13912345678"},
                                 {"gender", "2"},
                                 {"number", "浙A12345"},
                                 {"birthday", "1990-05-01"},
                                 {"grade_id", grade},
                                 {"remark", "老客户"},
                                 {"avatar", "/uploads/1/202506/a.png"},
                                 {"balance", 999},
                                 {"integral", 50}};
  // The form is sent balance 999 and integral 50.
  const auto id = create_member(record);
  ASSERT_GT(id, 0);
  const auto detail = post("/api/store/member/detail", {{"id", id}}, admin_)["data"];
  for (const auto* key :
       {"name", "mobile", "gender", "number", "birthday", "grade_id", "remark", "avatar"}) {
    EXPECT_EQ(detail[key], record[key]) << key;
  }
  EXPECT_EQ(detail["grade"], nlohmann::json({{"id", grade}, {"name", "金卡"}}));
  // Balances are the ledgers', never the form's.
  EXPECT_EQ(detail["balance"], "0.00");
  // The 50 sent as integral is ignored just like the balance.
  EXPECT_EQ(detail["integral"], 0);
  EXPECT_EQ(detail["products_count"], 0);
  EXPECT_EQ(detail["deleted_at"], nullptr);
  // 19 characters is the length of a "YYYY-MM-DD HH:MM:SS" timestamp.
  EXPECT_EQ(detail["created_at"].get<std::string>().size(), 19u);

  // Keys left out are cleared.
  ASSERT_EQ(post("/api/store/member/form",
                 {{"id", id}, {"name", "张三丰"}, {"mobile", "13912345678"}}, admin_)["code"],
            0);
  const auto edited = post("/api/store/member/detail", {{"id", id}}, admin_)["data"];
  EXPECT_EQ(edited["name"], "张三丰");
  // An edit that leaves gender out resets it to "0" rather than keeping the earlier "2".
  EXPECT_EQ(edited["gender"], "0");
  EXPECT_EQ(edited["number"], "");
  EXPECT_EQ(edited["birthday"], "");
  EXPECT_EQ(edited["grade"], nullptr);
  EXPECT_EQ(edited["avatar"], "");
}

TEST_F(MemberApi, FormRefusesValuesOutsideTheRules) {
  std::string long_name;
  // 51 characters, one over the 50 that the error message allows.
  for (int i = 0; i < 51; ++i) long_name += "名";
  const struct {
    nlohmann::json body;
    int code;
    const char* message;
  } cases[] = {
      {{{"mobile", "13912345678"}}, 400, "会员姓名不能为空"},
      {{{"name", long_name}, {"mobile", "13912345678"}}, 400, "会员姓名最多 50 个字符"},
      {{{"name", "甲"}}, 400, "手机号不能为空"},
      {{{"name", "甲"}, {"mobile", "1391234567"}}, 400, "请输入正确的11位手机号"},
      {{{"name", "甲"}, {"mobile", "13912345678"}, {"gender", "3"}}, 400, "性别只能是男或女"},
      {{{"name", "甲"}, {"mobile", "13912345678"}, {"birthday", "1990-02-30"}},
       400,
       "参数 birthday 应为日期（YYYY-MM-DD）"},
      {{{"name", "甲"}, {"mobile", "13912345678"}, {"grade_id", 999}}, 404, "会员等级不存在"},
      {{{"name", "甲"}, {"mobile", "13912345678"}, {"avatar", "javascript:alert(1)"}},
       400,
       "头像应为 http(s) 图片地址"},
      {{{"id", 999}, {"name", "甲"}, {"mobile", "13912345678"}}, 404, "会员不存在或已删除"},
  };
  // Each case is checked for both code and message, so a wrong reason fails even when the status
  // matches.
  for (const auto& c : cases) {
    const auto answer = post("/api/store/member/form", c.body, admin_);
    EXPECT_EQ(answer["code"], c.code) << c.body.dump();
    EXPECT_EQ(answer["msg"], c.message) << c.body.dump();
  }
  // An empty list shows that none of the refused bodies saved a member.
  EXPECT_EQ(list({})["total"], 0);
}

TEST_F(MemberApi, MobileAndCardNumberAreUniqueAmongLiveMembers) {
  // The first member's card number uses a lower-case "a", and the third clash below sends
  // "浙A10001" and is still refused, so card numbers clash regardless of letter case.
  const auto first =
      create_member({{"name", "甲"}, {"mobile", "13900000001"}, {"number", "浙a10001"}});
  const auto second = create_member({{"name", "乙"}, {"mobile", "13900000002"}});
  const struct {
    nlohmann::json body;
    const char* message;
  } clashes[] = {
      {{{"name", "丙"}, {"mobile", "13900000001"}}, "该手机号已是本品牌的会员"},
      {{{"id", second}, {"name", "乙"}, {"mobile", "13900000001"}}, "该手机号已是本品牌的会员"},
      {{{"name", "丙"}, {"mobile", "13900000003"}, {"number", "浙A10001"}},
       "该会员卡号已被其他会员使用"},
  };
  // Every clash answers 409, whether from a new member or from an edit of the second one.
  for (const auto& c : clashes) {
    const auto answer = post("/api/store/member/form", c.body, admin_);
    EXPECT_EQ(answer["code"], 409) << c.body.dump();
    EXPECT_EQ(answer["msg"], c.message);
  }
  // A member keeps its own number when saved again.
  EXPECT_EQ(post("/api/store/member/form",
                 {{"id", first}, {"name", "甲"}, {"mobile", "13900000001"}, {"number", "浙A10001"}},
                 admin_)["code"],
            0);
}

// Exercises deleting, listing with trashed, and restoring only while the mobile is still free.
TEST_F(MemberApi, RecycleBinAndTheRestoreConflict) {
  const auto id = create_member({{"name", "甲"}, {"mobile", "13900000001"}});
  ASSERT_EQ(post("/api/store/member/destroy", {{"id", id}}, admin_)["code"], 0);
  // A member already in the bin is not found by destroy, so a second delete answers 404.
  EXPECT_EQ(post("/api/store/member/destroy", {{"id", id}}, admin_)["code"], 404);
  EXPECT_EQ(list({})["total"], 0);
  const auto trashed = list({{"trashed", 1}});
  ASSERT_EQ(trashed["total"], 1);
  EXPECT_EQ(trashed["list"][0]["id"], id);
  // Trashed rows carry deleted_at as a string; live rows have it null.
  EXPECT_TRUE(trashed["list"][0]["deleted_at"].is_string());
  // Deleted members can still be looked at, not edited.
  EXPECT_EQ(post("/api/store/member/detail", {{"id", id}}, admin_)["data"]["name"], "甲");
  EXPECT_EQ(post("/api/store/member/form", {{"id", id}, {"name", "甲"}, {"mobile", "13900000001"}},
                 admin_)["code"],
            404);

  // The number is free again, so a new member takes it; now the old one cannot come back.
  const auto newcomer = create_member({{"name", "乙"}, {"mobile", "13900000001"}});
  ASSERT_GT(newcomer, 0);
  // The newcomer now holds 13900000001, so restoring the original would duplicate a live mobile
  // and is refused with 409.
  const auto refused = post("/api/store/member/restore", {{"id", id}}, admin_);
  EXPECT_EQ(refused["code"], 409);
  EXPECT_EQ(refused["msg"], "该会员的手机号已被其他会员使用，无法恢复");
  // The refused restore leaves the member in the bin.
  EXPECT_EQ(list({{"trashed", 1}})["total"], 1);

  // Moving the newcomer to another mobile frees the number, and the restore that follows goes
  // through.
  ASSERT_EQ(post("/api/store/member/form",
                 {{"id", newcomer}, {"name", "乙"}, {"mobile", "13900000009"}}, admin_)["code"],
            0);
  ASSERT_EQ(post("/api/store/member/restore", {{"id", id}}, admin_)["code"], 0);
  EXPECT_EQ(list({})["total"], 2);
  EXPECT_EQ(list({{"trashed", 1}})["total"], 0);
  // Restoring a live member answers 422, not 404: it is found but is not in the bin.
  const auto again = post("/api/store/member/restore", {{"id", id}}, admin_);
  EXPECT_EQ(again["code"], 422);
  EXPECT_EQ(again["msg"], "该会员不在回收站中");
}

// Builds three members and checks which parts of a name, card number or mobile a search word
// matches.
TEST_F(MemberApi, WordsFindNamesCardNumbersAndMobiles) {
  create_member({{"name", "王小明"}, {"mobile", "13811112222"}, {"number", "浙A10001"}});
  create_member({{"name", "王大明"}, {"mobile", "13933334444"}, {"number", "VIP-0002"}});
  create_member({{"name", "李%红"}, {"mobile", "13755556666"}});
  auto names = [&](const nlohmann::json& body) {
    std::vector<std::string> out;
    const auto page = list(body);
    for (const auto& row : page["list"]) out.push_back(row["name"]);
    return out;
  };
  using Names = std::vector<std::string>;
  EXPECT_EQ(names({{"words", "王"}}), (Names{"王大明", "王小明"}));  // newest first
  EXPECT_EQ(names({{"words", "王小"}}), (Names{"王小明"}));
  EXPECT_EQ(names({{"words", "浙a1"}}), (Names{"王小明"}));  // card numbers ignore letter case
  EXPECT_EQ(names({{"words", "0002"}}), (Names{"王大明"}));  // a card number's ending
  EXPECT_EQ(names({{"words", "1381"}}), (Names{"王小明"}));  // a mobile's beginning
  EXPECT_EQ(names({{"words", "4444"}}), (Names{"王大明"}));  // a mobile's last digits
  EXPECT_EQ(names({{"words", "13755556666"}}), (Names{"李%红"}));
  // "%" is matched as a literal character, so it does not act as a wildcard.
  EXPECT_EQ(names({{"words", "%"}}), Names{});  // no pattern characters
  EXPECT_EQ(names({{"words", "李%"}}), (Names{"李%红"}));
  // Both 王 members end in 明 yet "明" finds nothing, while "王小" does, so names match from their
  // beginning only.
  EXPECT_EQ(names({{"words", "明"}}), Names{});
  // Quote and comment characters are treated as ordinary search text.
  EXPECT_EQ(names({{"words", "'; DROP TABLE members; --"}}), Names{});

  // Page 2 of size 2 out of 3 rows holds one row, the oldest (王小明), because the newest come first;
  // an empty created_at array filters nothing.
  const auto page = list({{"page", 2}, {"pageSize", 2}, {"created_at", nlohmann::json::array()}});
  EXPECT_EQ(page["total"], 3);
  ASSERT_EQ(page["list"].size(), 1u);
  EXPECT_EQ(page["list"][0]["name"], "王小明");
  EXPECT_EQ(list({{"created_at", {"2000-01-01", "2000-01-02"}}})["total"], 0);
  // A date range and words combine: both 王 members fall inside the range.
  EXPECT_EQ(list({{"created_at", {"2000-01-01", "2999-12-31"}}, {"words", "王"}})["total"], 2);
  // A pageSize of 1001 is refused with 400 rather than capped.
  EXPECT_EQ(post("/api/store/member/list", {{"pageSize", 1001}}, admin_)["code"], 400);
}

TEST_F(MemberApi, MobilesAreMaskedWithoutTheirKey) {
  const auto id = create_member({{"name", "甲"}, {"mobile", "13912345678"}});
  // The cashier lacks member:phone, so mobiles come back as "****" in both the list and the
  // detail.
  const auto cashier = login_as_cashier();  // member:list and member:detail, not member:phone
  const auto rows = list({}, cashier)["list"];
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["mobile"], "****");
  EXPECT_EQ(post("/api/store/member/detail", {{"id", id}}, cashier)["data"]["mobile"], "****");
  EXPECT_EQ(list({}, admin_)["list"][0]["mobile"], "13912345678");
  // The number cannot be guessed digit by digit; typed in full it is found.
  EXPECT_EQ(list({{"words", "1391"}}, cashier)["total"], 0);
  // The last four digits are refused too, though the administrator can search by them.
  EXPECT_EQ(list({{"words", "5678"}}, cashier)["total"], 0);
  EXPECT_EQ(list({{"words", "13912345678"}}, cashier)["total"], 1);
  EXPECT_EQ(list({{"words", "1391"}}, admin_)["total"], 1);
  // Saving the masked record back keeps the stored number.
  ASSERT_EQ(post("/api/store/member/form", {{"id", id}, {"name", "甲乙"}, {"mobile", "****"}},
                 cashier)["code"],
            0);
  // The cashier's save changed the name but kept the stored mobile, because "****" from a caller
  // without the key means "unchanged".
  const auto detail = post("/api/store/member/detail", {{"id", id}}, admin_)["data"];
  EXPECT_EQ(detail["name"], "甲乙");
  EXPECT_EQ(detail["mobile"], "13912345678");
  // The mask is not a number for a new member, nor for a caller who sees numbers.
  EXPECT_EQ(post("/api/store/member/form", {{"name", "丙"}, {"mobile", "****"}}, cashier)["code"],
            400);
  // The administrator sees real numbers, so "****" from them is checked as a mobile and fails.
  EXPECT_EQ(post("/api/store/member/form", {{"id", id}, {"name", "甲"}, {"mobile", "****"}},
                 admin_)["code"],
            400);
}

// Whole numbers, the one way such a caller finds a member by mobile, are limited per account
// (here 3 an hour), so numbers cannot be tried in bulk either.
class MobileLookupApi : public MemberApiTest {
 protected:
  // Starts the server with a cap of 3 whole-mobile lookups per account per hour.
  std::vector<std::string> server_args() const override {
    return {"--mobile-lookups-per-account-hour", "3"};
  }
};

TEST_F(MobileLookupApi, WholeMobileSearchesAreLimitedWithoutTheKey) {
  create_member({{"name", "甲"}, {"mobile", "13912345678"}});
  const auto cashier = login_as_cashier();  // not member:phone
  // Both misses count toward the cap even though they find nothing.
  EXPECT_EQ(list({{"words", "13912345670"}}, cashier)["total"], 0);
  EXPECT_EQ(list({{"words", "13912345671"}}, cashier)["total"], 0);
  // Other searches do not count.
  for (const auto* words : {"", "甲", "1391", "139123456789"}) list({{"words", words}}, cashier);
  // The third counted lookup, with its surrounding spaces ignored, still finds the member.
  EXPECT_EQ(list({{"words", " 13912345678 "}}, cashier)["total"], 1);
  // The fourth whole-mobile search in the hour is refused with 429.
  const auto refused = post("/api/store/member/list", {{"words", "13912345678"}}, cashier);
  EXPECT_EQ(refused["code"], 429);
  EXPECT_EQ(refused["msg"], "按手机号查找会员过于频繁，请稍后再试");
  // The administrator, who sees mobiles, finds them by any part and is not limited.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(list({{"words", "13912345678"}})["total"], 1);
}

// Checks that stores of one brand share members and mobile numbers, while another brand sees none
// of them.
TEST_F(MemberApi, MembersAreSharedByTheStoresOfTheBrandOnly) {
  const auto id = create_member({{"name", "总店会员"}, {"mobile", "13900000001"}});
  const auto stores = post("/api/store/account/brand-stores", {}, admin_)["data"];
  // The demo brand has two stores; the second is switched to below.
  ASSERT_EQ(stores.size(), 2u);
  const auto main_store = stores[0]["id"];
  ASSERT_EQ(
      post("/api/store/account/switch-store", {{"store_id", stores[1]["id"]}}, admin_)["code"], 0);
  const auto seen = list({});
  ASSERT_EQ(seen["total"], 1);
  EXPECT_EQ(seen["list"][0]["id"], id);
  // A shared member keeps the store that registered it as store_id.
  EXPECT_EQ(seen["list"][0]["store_id"], main_store);
  const auto branch_member = create_member({{"name", "分店会员"}, {"mobile", "13900000002"}});
  EXPECT_EQ(post("/api/store/member/detail", {{"id", branch_member}}, admin_)["data"]["store_id"],
            stores[1]["id"]);
  // The mobile is unique across the brand, whichever store registered the member.
  EXPECT_EQ(
      post("/api/store/member/form", {{"name", "重复"}, {"mobile", "13900000001"}}, admin_)["code"],
      409);

  // register_store creates a separate brand, whose token answers 0 or 404 for every member of the
  // demo brand.
  const auto outsider = register_store("别家的店", "13912340002", "outsider-1");
  ASSERT_FALSE(outsider.empty());
  EXPECT_EQ(list({}, outsider)["total"], 0);
  EXPECT_EQ(list({{"words", "13900000001"}}, outsider)["total"], 0);
  for (const auto* path : {"/api/store/member/detail", "/api/store/member/destroy",
                           "/api/store/member/restore", "/api/store/member/qrcode"}) {
    const auto answer = post(path, {{"id", id}}, outsider);
    // A member of another brand answers 404, as though it did not exist, rather than being
    // refused.
    EXPECT_EQ(answer["code"], 404) << path;
  }
  EXPECT_EQ(post("/api/store/member/form", {{"id", id}, {"name", "改"}, {"mobile", "13900000001"}},
                 outsider)["code"],
            404);
  // Another brand has its own numbers.
  EXPECT_GT(create_member({{"name", "别家会员"}, {"mobile", "13900000001"}}, outsider), 0);
  // The outsider's failed edit left the original member's name unchanged.
  EXPECT_EQ(post("/api/store/member/detail", {{"id", id}}, admin_)["data"]["name"], "总店会员");
}

// Checks that each member's binding code is a PNG data URL that is unique to that member and stays
// the same from call to call.
TEST_F(MemberApi, BindingCodeIsAPngOfTheMembersOwnLink) {
  const auto first = create_member({{"name", "甲"}, {"mobile", "13900000001"}});
  const auto second = create_member({{"name", "乙"}, {"mobile", "13900000002"}});
  const auto a = post("/api/store/member/qrcode", {{"id", first}}, admin_);
  const auto b = post("/api/store/member/qrcode", {{"id", second}}, admin_);
  ASSERT_EQ(a["code"], 0) << a.dump();
  EXPECT_EQ(a["data"].get<std::string>().rfind("data:image/png;base64,iVBORw0KGgo", 0), 0u);
  // The link carries each member's id and token, so two members get different images.
  EXPECT_NE(a["data"], b["data"]);
  // Asking again for the same member gives the identical image, so the token stays the same
  // between calls.
  EXPECT_EQ(post("/api/store/member/qrcode", {{"id", first}}, admin_)["data"], a["data"]);
  EXPECT_EQ(post("/api/store/member/qrcode", {{"id", 999}}, admin_)["code"], 404);
}

TEST_F(MemberApi, AvatarUploadSetsTheMembersPicture) {
  const auto id = create_member({{"name", "甲"}, {"mobile", "13900000001"}});
  // The length 33 is needed because the literal holds NUL bytes; without it the string would end
  // at the first one.
  const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\1\0\0\0\1\x08\x02\0\0\0\x90wS\xde",
                        33);
  const auto answer =
      upload_with("/api/store/member/avatar", "me.png", png, {{"id", std::to_string(id)}}, admin_);
  ASSERT_EQ(answer.status, 200);
  const auto body = answer.json();
  ASSERT_EQ(body["code"], 0) << answer.body;
  const auto url = body["data"].get<std::string>();
  EXPECT_EQ(post("/api/store/member/detail", {{"id", id}}, admin_)["data"]["avatar"], url);
  // The URL is cut from "/uploads/" onward so the test server serves the file, byte for byte the
  // same as the upload.
  const auto served = http().get(url.substr(url.find("/uploads/")));
  EXPECT_EQ(served.status, 200);
  EXPECT_EQ(served.body, png);
}

}  // namespace
}  // namespace korva::apitest
