// Coupons over HTTP on a spawned korva-server (SQLite and PostgreSQL): the form's rules and
// fixed core fields, deleting only what was never issued, sending within the per-member limit
// and the total (also from many tills at once), expiry read from the clock, the counter
// offering and applying a coupon exactly once, refunds giving it back, other stores and
// brands, the switch, and the permission.
#include <atomic>
#include <thread>

#include "areas/deal/tests/deal_api_fixture.hpp"

namespace korva::apitest {
namespace {

// A sale posted to kNormal with normal()'s third argument false is only priced, and the answer
// lists the offered coupons; with it true an order is created.
constexpr const char* kNormal = "/api/store/deal/normal";
constexpr const char* kFast = "/api/store/deal/fastConsume";
constexpr const char* kSave = "/api/store/marketing/coupon/save";
constexpr const char* kSend = "/api/store/marketing/coupon/send";
constexpr const char* kRecords = "/api/store/marketing/coupon/records";

// Adds coupon helpers to the deal fixture; requests go out with admin_ unless another token is
// given.
class CouponApi : public DealApiTest {
 protected:
  std::int64_t coupon(const nlohmann::json& form, const std::string& token = {}) {
    return ok(kSave, form, token)["id"].get<std::int64_t>();
  }

  // An amount coupon: `off` yuan when the trade reaches `min` yuan.
  std::int64_t amount_coupon(const std::string& off, const std::string& min = "0",
                             const nlohmann::json& extra = nlohmann::json::object()) {
    // The defaults give no threshold, no chosen items, a validity of 7 days from receipt, 5 per
    // member, an unlimited total (0) and a listed status, so the coupon can be sent right away.
    nlohmann::json form = {{"name", "满" + min + "减" + off},
                           {"type", 2},
                           {"value", off},
                           {"min_amount", min},
                           {"scope_type", 1},
                           {"valid_type", 1},
                           {"valid_days", 7},
                           {"per_limit", 5},
                           {"total_count", 0},
                           {"status", 1}};
    // Keys in extra replace the defaults; for example {{"total_count", 10}} caps the total.
    form.update(extra);
    return coupon(form);
  }

  // Uses post rather than ok, so callers can check refusal codes and messages.
  nlohmann::json send(std::int64_t id, const std::vector<std::int64_t>& members,
                      std::int64_t count = 1, const std::string& token = {}) {
    return post(kSend, {{"id", id}, {"member_ids", members}, {"to_all", 0}, {"count", count}},
                token.empty() ? admin_ : token);
  }

  nlohmann::json records(const nlohmann::json& filter) {
    // A page size of 50 holds every record these tests create on one page.
    nlohmann::json body = {{"page", 1}, {"pageSize", 50}};
    body.update(filter);
    return ok(kRecords, body);
  }

  // The member's held coupons, newest first.
  nlohmann::json held_by(std::int64_t member) { return records({{"member_id", member}})["list"]; }

  // Finds the coupon among the first 100 listed; a missing one fails the test and yields empty
  // JSON.
  nlohmann::json coupon_row(std::int64_t id) {
    const auto page = ok("/api/store/marketing/coupon/list", {{"page", 1}, {"pageSize", 100}});
    for (const auto& row : page["list"]) {
      if (row["id"] == id) return row;
    }
    ADD_FAILURE() << "coupon " << id << " not listed";
    return {};
  }

  // Logs the admin in again and switches that session to a store that is not the main one, so the
  // token acts for the branch.
  std::string branch_token() {
    auto token = login_as_admin();
    std::int64_t branch = 0;
    // If there are several branches, the last one listed wins.
    for (const auto& s : ok("/api/store/account/brand-stores", nlohmann::json::object(), token)) {
      if (s["is_main"] == 0) branch = s["id"].get<std::int64_t>();
    }
    EXPECT_EQ(post("/api/store/account/switch-store", {{"store_id", branch}}, token)["code"], 0);
    return token;
  }
};

// Each refusal changes one field of a valid discount-coupon form and expects 400 with a message
// containing the given text.
TEST_F(CouponApi, FormRulesInTheScreensOrder) {
  const auto wash = item(2, "洗车", "30");
  const nlohmann::json base = {{"name", "七八折"}, {"type", 1},       {"value", "7.8"},
                               {"min_amount", 0},  {"scope_type", 1}, {"valid_type", 1}};
  struct Refusal {
    nlohmann::json change;
    std::string message;
  };
  const std::vector<Refusal> refusals = {
      {{{"name", "  "}}, "请填写优惠券名称"},
      {{{"value", ""}}, "请填写折扣"},
      {{{"value", 0}}, "请填写折扣"},
      {{{"type", 2}, {"value", 0}}, "请填写抵扣金额"},
      {{{"value", 10}}, "折扣需小于 10 折"},
      {{{"value", "12.5"}}, "折扣需小于 10 折"},
      {{{"scope_type", 2}, {"product_ids", nlohmann::json::array()}}, "请选择适用的项目"},
      {{{"valid_type", 2}, {"start_at", "2030-01-01 10:00"}}, "请选择失效时间"},
      {{{"valid_type", 2}, {"start_at", "2030-01-01 10:00"}, {"end_at", "2030-01-01 10:00"}},
       "失效时间需晚于生效时间"},
      {{{"valid_days", 366}}, "有效天数"},
      {{{"per_limit", 100}}, "每人限领"},
      {{{"name", std::string(31 * 3, 'a').substr(0, 31)}}, "优惠券名称"},
  };
  for (const auto& r : refusals) {
    auto form = base;
    form.update(r.change);
    const auto answer = post(kSave, form, admin_);
    EXPECT_EQ(answer["code"], 400) << r.change.dump();
    EXPECT_NE(answer["msg"].get<std::string>().find(r.message), std::string::npos)
        << r.change.dump() << " -> " << answer["msg"];
  }
  // No refused form leaves a coupon behind.
  EXPECT_EQ(count("coupons"), 0);

  // 9.9 折 is accepted; an amount coupon keeps no cap; texts come from the server.
  auto form = base;
  // 9.9 is below 10 and accepted; a discount coupon keeps its max_discount cap.
  form["value"] = 9.9;
  form["max_discount"] = 15;
  const auto discount = coupon(form);
  auto row = coupon_row(discount);
  EXPECT_EQ(row["value"], 9.9);
  EXPECT_EQ(row["value_text"], "9.9折");
  EXPECT_EQ(row["max_discount"], 15);
  EXPECT_EQ(row["type_text"], "折扣券");
  EXPECT_EQ(row["threshold_text"], "无门槛");
  EXPECT_EQ(row["validity_text"], "领取后7天有效");

  // An amount coupon given max_discount 15 stores 0, the duplicated item collapses to one, and
  // per_limit and status left out read back as 1.
  const auto amount = coupon({{"name", "满100减20"},
                              {"type", 2},
                              {"value", 20},
                              {"min_amount", 100},
                              {"max_discount", 15},
                              {"scope_type", 2},
                              {"product_ids", {wash, wash}},
                              {"valid_type", 2},
                              {"start_at", "2030-01-01 00:00"},
                              {"end_at", "2030-01-31 23:59"}});
  row = coupon_row(amount);
  EXPECT_EQ(row["max_discount"], 0);
  EXPECT_EQ(row["product_ids"], nlohmann::json::array({wash}));
  EXPECT_EQ(row["value_text"], "20元");
  EXPECT_EQ(row["threshold_text"], "满100元可用");
  EXPECT_EQ(row["scope_text"], "指定1个项目可用");
  EXPECT_EQ(row["validity_text"], "2030-01-01 00:00 至 2030-01-31 23:59");
  EXPECT_EQ(row["start_at"], "2030-01-01 00:00");
  EXPECT_EQ(row["end_at"], "2030-01-31 23:59");
  EXPECT_EQ(row["per_limit"], 1);
  EXPECT_EQ(row["status"], 1);

  // A chosen item of another brand is not found.
  const auto other = register_store("别家店", "13600000001", "other-pass-1");
  const auto foreign = item(2, "别家洗车", "30", 0, "", other);
  auto stranger = form;
  stranger.update({{"scope_type", 2}, {"product_ids", {foreign}}});
  EXPECT_EQ(post(kSave, stranger, admin_)["code"], 404);

  // Filters.
  const auto listed = [&](const nlohmann::json& filter) {
    nlohmann::json body = {{"page", 1}, {"pageSize", 10}};
    body.update(filter);
    return ok("/api/store/marketing/coupon/list", body)["total"].get<int>();
  };
  // Only the discount coupon has type 1.
  EXPECT_EQ(listed({{"type", 1}}), 1);
  EXPECT_EQ(listed({{"type", ""}, {"state", "all"}}), 2);
  EXPECT_EQ(listed({{"keyword", "满100"}}), 1);
  // After the amount coupon is unlisted, each state filter matches exactly one coupon.
  ok("/api/store/marketing/coupon/toggle", {{"id", amount}, {"status", 0}});
  EXPECT_EQ(listed({{"state", "offline"}}), 1);
  EXPECT_EQ(listed({{"state", "online"}}), 1);
}

// The edit tries to change name, type, value and threshold; save writes the stored values into the
// body first, so only validity, limit, total and remark change.
TEST_F(CouponApi, CoreFieldsStayAndIssuedCouponsCannotBeDeleted) {
  const auto member = members({{"张三", "13700000001", "", 0}}).at(0);
  const auto id = amount_coupon("20", "100", {{"total_count", 10}});
  // An edit keeps type, name, value and threshold, and changes the rest.
  ok(kSave, {{"id", id},
             {"name", "改名"},
             {"type", 1},
             {"value", "5"},
             {"min_amount", 1},
             {"valid_days", 30},
             {"per_limit", 3},
             {"total_count", 10},
             {"remark", "仅限本人"}});
  auto row = coupon_row(id);
  EXPECT_EQ(row["name"], "满100减20");
  EXPECT_EQ(row["type"], 2);
  EXPECT_EQ(row["value"], 20);
  EXPECT_EQ(row["min_amount"], 100);
  EXPECT_EQ(row["valid_days"], 30);
  EXPECT_EQ(row["per_limit"], 3);
  EXPECT_EQ(row["remark"], "仅限本人");

  // Two copies to one member stay within per_limit 3 and total 10.
  ASSERT_EQ(send(id, {member}, 2)["code"], 0);
  row = coupon_row(id);
  EXPECT_EQ(row["issued_count"], 2);
  EXPECT_EQ(row["received_count"], 2);
  // A total of 1 is below the 2 already issued, so save refuses with the issued count in its
  // message.
  auto lower = post(kSave, {{"id", id}, {"total_count", 1}}, admin_);
  EXPECT_EQ(lower["code"], 400);
  EXPECT_EQ(lower["msg"], "该券已发放 2 张，发行量不能小于此数字");
  // A total of 0 skips the check, because it runs only when the total is above zero.
  EXPECT_EQ(ok(kSave, {{"id", id}, {"total_count", 0}})["id"], id);  // unlimited is fine

  // Issued coupons can only be unlisted; one never issued deletes, leaving 1 coupon, and deleting
  // it again finds nothing.
  const auto refused = post("/api/store/marketing/coupon/delete", {{"id", id}}, admin_);
  EXPECT_EQ(refused["code"], 422);
  EXPECT_EQ(refused["msg"], "已发放给会员的券不允许删除，只能下架");
  const auto unused = amount_coupon("5");
  ok("/api/store/marketing/coupon/delete", {{"id", unused}});
  EXPECT_EQ(count("coupons"), 1);
  EXPECT_EQ(post("/api/store/marketing/coupon/delete", {{"id", unused}}, admin_)["code"], 404);
}

TEST_F(CouponApi, SendKeepsThePerMemberLimitAndTheTotal) {
  const auto ids = members({{"张三", "13700000001", "", 0},
                            {"李四", "13700000002", "", 0},
                            {"王五", "13700000003", "", 0}});
  // Per_limit 2 and total 5: 张三 gets 2 of 3, then 李四 gets 1 while 张三 is skipped, so 3 are issued
  // before the send to all.
  const auto id = amount_coupon("10", "0", {{"per_limit", 2}, {"total_count", 5}});

  auto answer = send(id, {ids[0]}, 3);
  ASSERT_EQ(answer["code"], 0) << answer.dump();
  EXPECT_EQ(answer["data"]["message"], "已派发 2 张");
  answer = send(id, {ids[0], ids[1]}, 1);
  EXPECT_EQ(answer["data"]["message"], "已派发 1 张，1 位会员已达每人限领，已跳过");
  answer = post(kSend, {{"id", id}, {"to_all", 1}, {"count", 2}}, admin_);
  ASSERT_EQ(answer["code"], 0) << answer.dump();
  // 李四 gets 1 more (limit 2), the total stops 王五 at 1; 张三 is skipped.
  EXPECT_EQ(answer["data"]["message"], "已派发 2 张，1 位会员已达每人限领，已跳过");
  // The send to all skips 张三, gives 李四 one more and 王五 1 of his 2, so 2+1+2 = 5. 王五 is not counted
  // as left out, since left_out counts only members who got none.
  EXPECT_EQ(coupon_row(id)["issued_count"], 5);
  // With the total reached, send refuses with 422 before looking at members.
  answer = send(id, {ids[2]});
  EXPECT_EQ(answer["code"], 422);
  EXPECT_EQ(answer["msg"], "优惠券已发完，可调高发行量后再派发");
  EXPECT_EQ(count("member_coupons"), 5);
  // Source 2 is the value kSent gives to coupons sent from this screen.
  for (const auto& held : held_by(ids[0])) {
    EXPECT_EQ(held["source"], 2);
    EXPECT_EQ(held["status"], 0);
    EXPECT_EQ(held["status_text"], "未使用");
  }

  // Unlisted coupons are not sent; no member chosen; a member of another brand.
  const auto hidden = amount_coupon("10", "0", {{"status", 0}});
  EXPECT_EQ(send(hidden, {ids[0]})["msg"], "请先上架该优惠券再派发");
  EXPECT_EQ(send(id, {})["msg"], "请选择要派发的会员");
  const auto other = register_store("别家店", "13600000001", "other-pass-1");
  const auto foreign =
      ok("/api/store/member/form", {{"name", "外人"}, {"mobile", "13500000001"}}, other)["id"]
          .get<std::int64_t>();
  const auto open = amount_coupon("1");
  // The foreign member makes the member check fail, so the send stops and 张三 gets nothing either.
  answer = send(open, {ids[0], foreign});
  EXPECT_EQ(answer["code"], 404);
  EXPECT_EQ(count("member_coupons"), 5);
}

// Six threads each send one copy to each of two different members; with per_limit 1 and total 7,
// exactly 7 succeed and every other answer must be 422.
TEST_F(CouponApi, ConcurrentSendsNeverIssueBeyondTheTotal) {
  std::vector<NewMember> rows;
  for (int i = 0; i < 12; ++i) {
    // Mobiles run from 13700001000 to 13700001011, so all 12 members are distinct.
    rows.push_back({"会员" + std::to_string(i), "1370000" + std::to_string(1000 + i), "", 0});
  }
  const auto ids = members(rows);
  const auto id = amount_coupon("10", "0", {{"per_limit", 1}, {"total_count", 7}});
  std::atomic<int> sent{0};
  std::atomic<int> failed{0};
  std::vector<std::thread> tills;
  for (std::size_t t = 0; t < 6; ++t) {
    tills.emplace_back([&, t] {
      const HttpClient client(server_.base());
      // Thread t sends to members 2t and 2t+1, so no two threads share a member.
      for (std::size_t k = t * 2; k < t * 2 + 2; ++k) {
        const nlohmann::json body = {
            {"id", id}, {"member_ids", {ids[k]}}, {"to_all", 0}, {"count", 1}};
        const auto answer = client.send(
            "POST", kSend, body.dump(),
            {"Content-Type: application/json", "Expect:", "Authorization: Bearer " + admin_});
        const auto json = nlohmann::json::parse(answer.body, nullptr, false);
        // A failed send counts as a fault only when its answer is not JSON or its code is not 422.
        if (json.is_object() && json["code"] == 0) {
          sent += json["data"]["sent"].get<int>();
        } else if (!json.is_object() || json["code"] != 422) {
          ++failed;  // anything but "已发完" is a fault
        }
      }
    });
  }
  for (auto& till : tills) till.join();
  EXPECT_EQ(failed.load(), 0);
  EXPECT_EQ(sent.load(), 7);
  EXPECT_EQ(count("member_coupons"), 7);
  EXPECT_EQ(scalar("SELECT issued_count FROM coupons"), 7);
  // No member holds more than one, so per_limit 1 held under the concurrent sends.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM (SELECT member_id FROM member_coupons GROUP BY member_id "
                   "HAVING COUNT(*) > 1) t"),
            0);
}

// Oil costs 150, so the 满100 coupon and the no-threshold 5 apply while 满200 does not.
TEST_F(CouponApi, CounterOffersBestFirstAppliesOnceAndRefundGivesItBack) {
  const auto oil = item(1, "机油", "150", 10);
  const auto member = members({{"张三", "13700000001", "", 0}}).at(0);
  const auto twenty = amount_coupon("20", "100");
  const auto small = amount_coupon("5", "0");
  const auto high = amount_coupon("50", "200");
  ASSERT_EQ(send(twenty, {member})["code"], 0);
  ASSERT_EQ(send(small, {member})["code"], 0);
  ASSERT_EQ(send(high, {member})["code"], 0);

  auto priced = ok(kNormal, normal({line(oil)}, member_ref(member), false));
  ASSERT_EQ(priced["coupons"].size(), 2u);  // 满200 is not reached
  // Best first: the 20 discount comes before the 5.
  EXPECT_EQ(priced["coupons"][0]["name"], "满100减20");
  EXPECT_EQ(priced["coupons"][0]["discount"], 20);
  EXPECT_EQ(priced["coupons"][0]["threshold_text"], "满100元可用");
  EXPECT_EQ(priced["coupons"][1]["discount"], 5);
  // Pricing chooses no coupon by itself, so the price stays 150.
  EXPECT_EQ(priced["coupon_id"], 0);  // 0 is "不使用优惠券"
  EXPECT_EQ(priced["pay_amount"], 150);
  const auto held = priced["coupons"][0]["id"].get<std::int64_t>();

  // held_by is newest first, and the 满200 coupon was sent last, so naming it is refused at the
  // threshold.
  auto refused = deal(kNormal, normal({line(oil)}, member_ref(member), true,
                                      {{"coupon_id", held_by(member)[0]["id"]}}));
  EXPECT_EQ(refused["code"], 422);
  EXPECT_EQ(refused["msg"], "未达到优惠券使用门槛（满200元可用）");

  // 150 - 20 = 130.
  const auto sold =
      ok(kNormal, normal({line(oil)}, member_ref(member), true, {{"coupon_id", held}}));
  EXPECT_EQ(sold["coupon_id"], held);
  EXPECT_EQ(sold["coupon_discount"], 20);
  EXPECT_EQ(sold["pay_amount"], 130);
  const auto order = sold["order_id"].get<std::int64_t>();
  const auto detail = ok("/api/store/order/detail", {{"id", order}});
  EXPECT_EQ(detail["coupon_name"], "满100减20");
  EXPECT_EQ(detail["coupon_discount"], "20.00");
  const auto used = records({{"coupon_id", twenty}, {"status", 1}})["list"];
  ASSERT_EQ(used.size(), 1u);
  EXPECT_EQ(used[0]["status_text"], "已使用");
  EXPECT_EQ(used[0]["discount_amount"], 20);
  EXPECT_NE(used[0]["used_at"], "");
  EXPECT_EQ(coupon_row(twenty)["used_count_real"], 1);

  // The same coupon again: no longer offered, refused when named.
  priced = ok(kNormal, normal({line(oil)}, member_ref(member), false));
  EXPECT_EQ(priced["coupons"].size(), 1u);
  refused = deal(kNormal, normal({line(oil)}, member_ref(member), true, {{"coupon_id", held}}));
  EXPECT_EQ(refused["code"], 422);
  EXPECT_EQ(refused["msg"], "优惠券不可用");
  EXPECT_EQ(count("orders"), 1);

  // The refund makes the coupon unused again and clears its discount and used time.
  ASSERT_EQ(post("/api/store/order/refund", {{"id", order}}, admin_)["code"], 0);
  const auto back = records({{"coupon_id", twenty}})["list"].at(0);
  EXPECT_EQ(back["status"], 0);
  EXPECT_EQ(back["discount_amount"], 0);
  EXPECT_EQ(back["used_at"], "");
  // A quick sale of 120 reaches the 100 threshold, so the same coupon takes 20 off and 100 is
  // paid.
  const auto again = ok(kFast, {{"member", member_ref(member)},
                                {"name", "快捷收款"},
                                {"price", "120"},
                                {"original_price", "120"},
                                {"staffs", nlohmann::json::array()},
                                {"payment", {{"id", 1}, {"name", "现金"}}},
                                {"submit", true},
                                {"use_integral", 0},
                                {"coupon_id", held},
                                {"images", nlohmann::json::array()},
                                {"remark", ""}});
  EXPECT_EQ(again["coupon_discount"], 20);
  EXPECT_EQ(again["pay_amount"], 100);
  expect_ledgers_conserve();
}

// Two copies are sent and the older one is sold; the test then moves both expiry times into the
// past.
TEST_F(CouponApi, ExpiryIsReadFromTheClockAndARefundAfterItKeepsItExpired) {
  const auto oil = item(1, "机油", "150", 10);
  const auto member = members({{"张三", "13700000001", "", 0}}).at(0);
  const auto id = amount_coupon("20");
  ASSERT_EQ(send(id, {member}, 2)["code"], 0);
  const auto first = held_by(member)[0]["id"].get<std::int64_t>();
  const auto second = held_by(member)[1]["id"].get<std::int64_t>();
  const auto sold =
      ok(kNormal, normal({line(oil)}, member_ref(member), true, {{"coupon_id", second}}));
  // Both coupons' validity ends (nothing but the clock decides they are expired).
  {
    const auto sql = database();
    *sql << "UPDATE member_coupons SET expire_at = 1000";
  }
  // Only the unused copy reads as expired; the used one stays used.
  const auto expired = records({{"coupon_id", id}, {"status", 2}})["list"];
  ASSERT_EQ(expired.size(), 1u);
  EXPECT_EQ(expired[0]["id"], first);
  EXPECT_EQ(expired[0]["status_text"], "已过期");
  EXPECT_EQ(expired[0]["is_expired"], true);
  EXPECT_EQ(records({{"coupon_id", id}, {"status", 0}})["total"], 0);
  // An expired coupon is neither offered nor accepted at the counter.
  EXPECT_EQ(ok(kNormal, normal({line(oil)}, member_ref(member), false))["coupons"].size(), 0u);
  const auto refused =
      deal(kNormal, normal({line(oil)}, member_ref(member), true, {{"coupon_id", first}}));
  EXPECT_EQ(refused["msg"], "优惠券不可用");

  // After the refund the sold copy is unused again, but past its expiry it reads as expired too,
  // giving 2.
  ASSERT_EQ(post("/api/store/order/refund", {{"id", sold["order_id"]}}, admin_)["code"], 0);
  EXPECT_EQ(records({{"coupon_id", id}, {"status", 2}})["total"], 2);
}

// The member belongs to the brand and the coupon to the main store.
TEST_F(CouponApi, OtherStoresAndBrandsNeitherSeeNorUseTheCoupon) {
  const auto oil = item(1, "机油", "150", 10);
  const auto member = members({{"张三", "13700000001", "", 0}}).at(0);
  const auto id = amount_coupon("20");
  ASSERT_EQ(send(id, {member})["code"], 0);
  const auto held = held_by(member)[0]["id"].get<std::int64_t>();

  // The branch shares the brand, so it sees the member, yet neither offers nor accepts the main
  // store's coupon.
  const auto branch = branch_token();
  const auto branch_oil = item(1, "分店机油", "150", 10, "", branch);
  // The member is the brand's, the coupon the main store's: the branch does not offer it.
  auto priced = deal(kNormal, normal({line(branch_oil)}, member_ref(member), false), "", branch);
  EXPECT_EQ(priced["data"]["coupons"].size(), 0u);
  auto refused =
      deal(kNormal, normal({line(branch_oil)}, member_ref(member), true, {{"coupon_id", held}}), "",
           branch);
  EXPECT_EQ(refused["code"], 422);
  EXPECT_EQ(refused["msg"], "优惠券不可用");
  // The branch's member detail still lists the member's coupon.
  EXPECT_EQ(post(kRecords, {{"member_id", member}}, branch)["data"]["total"], 1);

  const auto other = register_store("别家店", "13600000001", "other-pass-1");
  // Both another brand's store and the branch get 404 on every coupon route; the body carries the
  // fields each route reads.
  for (const auto& token : {other, branch}) {
    for (const char* path :
         {"/api/store/marketing/coupon/toggle", "/api/store/marketing/coupon/delete",
          "/api/store/marketing/coupon/qrcode", kSend}) {
      const auto answer = post(path, {{"id", id}, {"status", 0}, {"to_all", 1}}, token);
      EXPECT_EQ(answer["code"], 404) << path;
      EXPECT_EQ(answer["msg"], "优惠券不存在") << path;
    }
    EXPECT_EQ(post(kRecords, {{"coupon_id", id}}, token)["code"], 404);
    EXPECT_EQ(post("/api/store/marketing/coupon/list", {}, token)["data"]["total"], 0);
  }
  // Another brand does not have the member, so its member records and its sale are both 404.
  EXPECT_EQ(post(kRecords, {{"member_id", member}}, other)["code"], 404);
  refused = deal(kNormal, normal({line(oil)}, member_ref(member), true, {{"coupon_id", held}}), "",
                 other);
  EXPECT_EQ(refused["code"], 404);  // the member is not the other brand's
  // The refused calls left the coupon listed and created no order.
  EXPECT_EQ(coupon_row(id)["status"], 1);
  EXPECT_EQ(count("orders"), 0);
}

// The switch starts on; off hides and refuses the held coupon, and on offers it again, because
// definitions and held coupons stay.
TEST_F(CouponApi, TheSwitchTurnsTheCounterOffAndOn) {
  const auto oil = item(1, "机油", "150", 10);
  const auto member = members({{"张三", "13700000001", "", 0}}).at(0);
  const auto id = amount_coupon("20");
  ASSERT_EQ(send(id, {member})["code"], 0);
  const auto held = held_by(member)[0]["id"];
  EXPECT_EQ(ok("/api/store/marketing/coupon/switchDetail", {})["enabled"], 1);
  ok("/api/store/marketing/coupon/switchForm", {{"enabled", 0}});
  EXPECT_EQ(ok("/api/store/marketing/coupon/switchDetail", {})["enabled"], 0);
  EXPECT_EQ(ok(kNormal, normal({line(oil)}, member_ref(member), false))["coupons"].size(), 0u);
  EXPECT_EQ(
      deal(kNormal, normal({line(oil)}, member_ref(member), true, {{"coupon_id", held}}))["msg"],
      "优惠券不可用");
  ok("/api/store/marketing/coupon/switchForm", {{"enabled", 1}});
  EXPECT_EQ(ok(kNormal, normal({line(oil)}, member_ref(member), false))["coupons"].size(), 1u);
}

// Of the 2 coupons 1 is listed; 2 copies are issued to 2 members and 1 is used, so the used rate
// is 50 and 20 is taken off in all.
TEST_F(CouponApi, StatisticsPromotionCodeAndMemberSearch) {
  const auto oil = item(1, "机油", "150", 10);
  const auto ids = members({{"张三", "13700000001", "", 0}, {"李四", "13700000002", "", 0}});
  const auto id = amount_coupon("20");
  amount_coupon("5", "0", {{"status", 0}});
  ASSERT_EQ(send(id, ids)["code"], 0);
  const auto held = held_by(ids[0])[0]["id"];
  ok(kNormal, normal({line(oil)}, member_ref(ids[0]), true, {{"coupon_id", held}}));

  const auto stats = ok("/api/store/marketing/coupon/stats", {});
  EXPECT_EQ(stats["coupon_count"], 2);
  EXPECT_EQ(stats["online_count"], 1);
  EXPECT_EQ(stats["issued_count"], 2);
  EXPECT_EQ(stats["used_count"], 1);
  EXPECT_EQ(stats["used_rate"], 50.0);
  EXPECT_EQ(stats["member_count"], 2);
  EXPECT_EQ(stats["today_issued"], 2);
  EXPECT_EQ(stats["discount_total"], 20);
  ASSERT_EQ(stats["trend"].size(), 7u);
  // The trend runs oldest first, so index 6 is today and index 0 is six days ago.
  EXPECT_EQ(stats["trend"][6]["issued"], 2);
  EXPECT_EQ(stats["trend"][6]["used"], 1);
  EXPECT_EQ(stats["trend"][0]["issued"], 0);

  // The link carries the coupon id followed by its token.
  const auto code = ok("/api/store/marketing/coupon/qrcode", {{"id", id}});
  EXPECT_TRUE(code["image"].get<std::string>().starts_with("data:image/png;base64,"));
  EXPECT_NE(code["url"].get<std::string>().find("&coupon=" + std::to_string(id) + "&token="),
            std::string::npos);

  const auto found = ok("/api/store/marketing/coupon/members", {{"keyword", "李"}});
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]["mobile"], "13700000002");
  // A mobile fragment matches both members; the test expects no match for "%", so it is not
  // treated as a wildcard.
  EXPECT_EQ(ok("/api/store/marketing/coupon/members", {{"keyword", "1370000000"}}).size(), 2u);
  EXPECT_EQ(ok("/api/store/marketing/coupon/members", {{"keyword", "%"}}).size(), 0u);
}

// A cashier gets 403 on every coupon-screen route; staff holding "marketing:coupon" list and
// toggle coupons.
TEST_F(CouponApi, OnlyHoldersOfTheKeyReachTheCouponScreen) {
  const auto id = amount_coupon("20");
  const auto cashier = login_as_cashier();
  for (const char* path :
       {"/api/store/marketing/coupon/list", kSave, "/api/store/marketing/coupon/toggle",
        "/api/store/marketing/coupon/delete", kSend, "/api/store/marketing/coupon/members",
        "/api/store/marketing/coupon/qrcode", "/api/store/marketing/coupon/stats",
        "/api/store/marketing/coupon/switchDetail", "/api/store/marketing/coupon/switchForm"}) {
    EXPECT_EQ(
        post(path, {{"id", id}, {"name", "x"}, {"value", 1}, {"enabled", 0}}, cashier)["code"], 403)
        << path;
  }
  ok("/api/store/staff/form", {{"name", "营销"},
                               {"mobile", "13700000099"},
                               {"password", "staff-pass-1"},
                               {"status", 1},
                               {"permissions", {"marketing:coupon"}}});
  const auto marketer = login("13700000099", "staff-pass-1");
  EXPECT_EQ(post("/api/store/marketing/coupon/list", {}, marketer)["data"]["total"], 1);
  EXPECT_EQ(
      post("/api/store/marketing/coupon/toggle", {{"id", id}, {"status", 0}}, marketer)["code"], 0);
  // The member detail's key reads members' coupons, not a coupon's records.
  ok("/api/store/staff/form", {{"name", "前台"},
                               {"mobile", "13700000098"},
                               {"password", "staff-pass-1"},
                               {"status", 1},
                               {"permissions", {"member:detail"}}});
  // Holding "member:detail" alone reads a member's coupons but not one coupon's records, which the
  // records handler checks by hand.
  const auto desk = login("13700000098", "staff-pass-1");
  EXPECT_EQ(post(kRecords, {{"coupon_id", id}}, desk)["code"], 403);
  const auto member = members({{"张三", "13700000001", "", 0}}).at(0);
  EXPECT_EQ(post(kRecords, {{"member_id", member}}, desk)["code"], 0);
  // The marketer's toggle unlisted the coupon.
  EXPECT_EQ(coupon_row(id)["status"], 0);
}

}  // namespace
}  // namespace korva::apitest
