// Member endpoints through the real route table and dispatcher (no sockets): who may call
// what, the ledgers the import writes, and the file answers of the template route.
#include <soci/soci.h>

#include <algorithm>

#include "core/api_error.hpp"
#include "core/trusted_scopes.hpp"
#include "db/row_reader.hpp"
#include "handler_fixture.hpp"
#include "ledger/member_ledger.hpp"
#include "multipart_body.hpp"
#include "workbook_fixture.hpp"

namespace korva::server::testing {
namespace {

using member::testing::Number;

// Fixture that drives the member endpoints through the dispatcher. SetUp seeds one brand, and its
// owner is the default caller for every request.
class MemberHandlerTest : public HandlerFixture {
 protected:
  // The base SetUp must run first because seed_brand needs the database it prepares; each test
  // then starts from its own freshly seeded brand.
  void SetUp() override {
    HandlerFixture::SetUp();
    owner_ = seed_brand("总店", "13900000001");
  }

  // Creates a member through the form endpoint and returns the id from the answer, or 0 when the
  // answer has none. An empty token means the owner's token, so a staff caller must pass its own.
  std::int64_t create_member(const std::string& name, const std::string& mobile,
                             const std::string& token = {}) {
    const auto answer = post("/api/store/member/form", {{"name", name}, {"mobile", mobile}},
                             token.empty() ? owner_.token : token);
    // This is EXPECT and not ASSERT because gtest's ASSERT macros only work in functions returning
    // void. Callers check the returned id themselves, for example with ASSERT_GT.
    EXPECT_EQ(code_of(answer), 0) << answer.dump();
    return answer["data"].value("id", 0);
  }

  // Sends a multipart upload carrying the named file bytes and any extra text fields, and returns
  // the parsed JSON answer.
  nlohmann::json upload(const std::string& path, const std::string& file_name,
                        const std::string& bytes, const std::map<std::string, std::string>& fields,
                        const std::string& token) {
    // multipart_body returns the content type together with the body, because that type carries
    // the boundary the body was built with; both must reach call as a pair.
    const auto [body, type] = membertest::multipart_body(file_name, bytes, fields);
    return call(Method::kPost, path, body, token, type);
  }

  // Bypasses the JSON helpers and returns the raw Response, so file answers can be checked by
  // status, content type, headers and body bytes. An empty token makes an anonymous request.
  Response raw_get(const std::string& path, const std::string& token) {
    Request request;
    request.method = Method::kGet;
    request.path = path;
    request.bearer = token;
    return dispatcher_->handle(request);
  }

  // The owner of the brand seeded in SetUp. Its token, store_id, brand_id and account_id are
  // reused throughout the tests.
  Seeded owner_;
};

TEST_F(MemberHandlerTest, PermissionKeysDecideWhoMayDoWhat) {
  const auto member_id = create_member("张三", "13800000001");
  ASSERT_GT(member_id, 0);
  // The member is destroyed first so that the trashed listing and restore have a target.
  ASSERT_EQ(code_of(post("/api/store/member/destroy", {{"id", member_id}}, owner_.token)), 0);
  const auto lister = add_staff(owner_, owner_.store_id, "13700000001", {"member:list"});
  const auto cashier = add_staff(owner_, owner_.store_id, "13700000002", {"trade:order"});
  const auto nobody = add_staff(owner_, owner_.store_id, "13700000003", {"stats:my-performance"});
  const nlohmann::json edit = {{"id", member_id}, {"name", "张三"}, {"mobile", "13800000001"}};
  // Each case is one caller, one path, one body and the expected envelope code. The member:list
  // holder may list and add members but may not edit, restore, destroy or change grades. The
  // trade:order holder may search, read detail and add, but may not fetch a qrcode. The third
  // staff member gets 403 everywhere. The form path is allowed without an id but refused with one.
  const struct {
    const Seeded* who;
    const char* path;
    nlohmann::json body;
    int code;
  } cases[] = {
      {&lister, "/api/store/member/list", {{"trashed", 1}}, 0},
      {&lister, "/api/store/member/form", {{"name", "李四"}, {"mobile", "13800000002"}}, 0},
      {&lister, "/api/store/member/form", edit, 403},
      {&lister, "/api/store/member/restore", {{"id", member_id}}, 403},
      {&lister, "/api/store/member/destroy", {{"id", member_id}}, 403},
      {&lister, "/api/store/member/grade/list", {}, 0},
      {&lister, "/api/store/member/grade/form", {{"name", "金卡"}}, 403},
      {&lister, "/api/store/member/grade/destroy", {{"id", 1}}, 403},
      {&cashier, "/api/store/member/list", {{"words", "张"}}, 0},
      {&cashier, "/api/store/member/detail", {{"id", member_id}}, 0},
      {&cashier, "/api/store/member/form", {{"name", "王五"}, {"mobile", "13800000003"}}, 0},
      {&cashier, "/api/store/member/qrcode", {{"id", member_id}}, 403},
      {&nobody, "/api/store/member/list", {}, 403},
      {&nobody, "/api/store/member/detail", {{"id", member_id}}, 403},
      {&nobody, "/api/store/member/form", {{"name", "赵六"}, {"mobile", "13800000004"}}, 403},
  };
  // The message prints path, body and answer, so the failing case can be told apart inside the
  // loop.
  for (const auto& c : cases) {
    const auto answer = post(c.path, c.body, c.who->token);
    EXPECT_EQ(code_of(answer), c.code) << c.path << " " << c.body.dump() << " " << answer.dump();
  }
  // The member:list holder is refused the import even though that key lets it add members one at a
  // time.
  EXPECT_EQ(code_of(upload("/api/store/member/import", "m.xlsx", member::testing::import_file({}),
                           {}, lister.token)),
            403);
}

// On success the template route answers with a file, not a JSON envelope, so the raw Response is
// inspected.
TEST_F(MemberHandlerTest, TemplateIsAFileAndItsFailuresCarryTheHttpStatus) {
  const auto file = raw_get("/api/store/member/import/template", owner_.token);
  EXPECT_EQ(file.status, 200);
  EXPECT_EQ(file.content_type, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
  // An .xlsx file is a zip archive, and zip data starts with the two bytes "PK".
  EXPECT_EQ(file.body.substr(0, 2), "PK");
  ASSERT_EQ(file.headers.size(), 1u);
  EXPECT_EQ(file.headers[0].first, "Content-Disposition");

  // Failures on this file route come back as a JSON envelope whose code equals the HTTP status:
  // 401 with no token, and 403 for a staff member without the needed key.
  const auto anonymous = raw_get("/api/store/member/import/template", "");
  EXPECT_EQ(anonymous.status, 401);
  EXPECT_EQ(nlohmann::json::parse(anonymous.body)["code"], 401);
  const auto cashier = add_staff(owner_, owner_.store_id, "13700000002", {"trade:order"});
  const auto refused = raw_get("/api/store/member/import/template", cashier.token);
  EXPECT_EQ(refused.status, 403);
  EXPECT_EQ(nlohmann::json::parse(refused.body)["code"], 403);
}

// The target member's id travels as a multipart text field next to the picture, not in a JSON
// body.
TEST_F(MemberHandlerTest, AvatarTakesTheMemberIdFromAFormField) {
  const auto member_id = create_member("张三", "13800000001");
  // The length 33 is given explicitly because the literal holds NUL bytes, where the const char*
  // constructor would stop.
  const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\1\0\0\0\1\x08\x02\0\0\0\x90wS\xde",
                        33);
  const auto answer = upload("/api/store/member/avatar", "a.png", png,
                             {{"id", std::to_string(member_id)}}, owner_.token);
  ASSERT_EQ(code_of(answer), 0) << answer.dump();
  const auto url = answer["data"].get<std::string>();
  // The answer's data is the stored URL. It must lie under /uploads/ and is exactly what detail
  // then reports as the avatar.
  EXPECT_NE(url.find("/uploads/"), std::string::npos);
  EXPECT_EQ(post("/api/store/member/detail", {{"id", member_id}}, owner_.token)["data"]["avatar"],
            url);

  // Without the id field the upload gives 400, an id with no member gives 404, and bytes that are
  // not an image give 415.
  EXPECT_EQ(code_of(upload("/api/store/member/avatar", "a.png", png, {}, owner_.token)), 400);
  EXPECT_EQ(
      code_of(upload("/api/store/member/avatar", "a.png", png, {{"id", "99999"}}, owner_.token)),
      404);
  const auto text = upload("/api/store/member/avatar", "a.png", "not a picture",
                           {{"id", std::to_string(member_id)}}, owner_.token);
  EXPECT_EQ(code_of(text), 415);
}

// Inserts two products of type 2 straight into the products table, so the import's counts column
// can name them.
TEST_F(MemberHandlerTest, ImportWritesOpeningBalancesAndCountsThroughTheLedgers) {
  soci::session sql(db_->pool());
  const auto now = this->now();
  for (const char* name : {"洗车", "打蜡"}) {
    sql << "INSERT INTO products (store_id, type, name, created_at, updated_at) VALUES (:s, 2, :n, "
           ":c, :u)",
        soci::use(owner_.store_id), soci::use(std::string(name)), soci::use(now), soci::use(now);
  }
  // The first row has the balance as a numeric cell, 100.5, and counts of 3 and 2. The second row
  // has the text balance "0".
  const auto file = member::testing::import_file({
      {std::string("王小明"), std::string("13900000011"), std::string("男"), std::string(""),
       std::string(""), std::string(""), Number{100.5}, std::string("洗车:3;打蜡:2")},
      {std::string("李小红"), std::string("13900000012"), std::string(""), std::string(""),
       std::string(""), std::string(""), std::string("0")},
  });
  const auto answer = upload("/api/store/member/import", "m.xlsx", file, {}, owner_.token);
  ASSERT_EQ(code_of(answer), 0) << answer.dump();
  EXPECT_EQ(answer["data"]["created"], 2);

  const auto list =
      post("/api/store/member/list", {{"words", "王小明"}}, owner_.token)["data"]["list"];
  ASSERT_EQ(list.size(), 1u);
  const std::int64_t member_id = list[0]["id"];
  // 100.5 becomes 10050 cents and is shown with two decimals. The counts 3 + 2 give products_count
  // 5, held on a single card.
  EXPECT_EQ(list[0]["balance"], "100.50");
  EXPECT_EQ(list[0]["products_count"], 5);
  EXPECT_EQ(list[0]["card_count"], 1);

  // The one movement records the opening balance as a manual movement sourced from the import. Its
  // operator is the owner's account and its store is the owner's store. Because it is the first
  // movement, balance_after equals the amount.
  soci::row movement;
  sql << "SELECT kind, amount_cents, balance_after_cents, source_type, operator_id, store_id FROM "
         "member_balance_movements "
         "WHERE member_id = :m",
      soci::use(member_id), soci::into(movement);
  ASSERT_TRUE(sql.got_data());
  const RowReader r(movement);
  EXPECT_EQ(r.text(0), "manual");
  EXPECT_EQ(r.integer(1), 10050);
  EXPECT_EQ(r.integer(2), 10050);
  EXPECT_EQ(r.text(3), "import");
  EXPECT_EQ(r.integer(4), owner_.account_id);
  EXPECT_EQ(r.integer(5), owner_.store_id);
  long long movements = 0;
  sql << "SELECT COUNT(*) FROM member_balance_movements", soci::into(movements);
  EXPECT_EQ(movements, 1);  // a zero balance writes nothing
}

// The trigger refuses the insert of just one mobile, so that row fails in the database after it
// has already passed the row rules.
TEST_F(MemberHandlerTest, ARowTheDatabaseRefusesFailsAloneAndTheOthersAreKept) {
  {
    // The session sits in its own block, so it is released back to the pool before the import
    // runs.
    soci::session sql(db_->pool());
    sql << "CREATE TRIGGER refuse_one BEFORE INSERT ON members WHEN NEW.mobile = '13900000012' "
           "BEGIN SELECT RAISE(ABORT, 'refused by test'); END";
  }
  // Only the first row carries a balance, 10. The refused member is the second data row, which is
  // spreadsheet row 3 because the header takes row 1.
  const auto file = member::testing::import_file({
      {std::string("甲"), std::string("13900000011"), std::string(""), std::string(""),
       std::string(""), std::string(""), Number{10}},
      {std::string("乙"), std::string("13900000012")},
      {std::string("丙"), std::string("13900000013")},
  });
  const auto answer = upload("/api/store/member/import", "m.xlsx", file, {}, owner_.token);
  ASSERT_EQ(code_of(answer), 0) << answer.dump();
  EXPECT_EQ(answer["data"]["created"], 2);
  EXPECT_EQ(answer["data"]["failed"], 1);
  // The refused row is reported by its spreadsheet row number, with a generic save-failure reason
  // instead of the database's message.
  EXPECT_EQ(answer["data"]["failures"],
            nlohmann::json::array({{{"row", 3}, {"reason", "保存失败，请稍后重试"}}}));
  const auto listed = post("/api/store/member/list", {}, owner_.token)["data"];
  EXPECT_EQ(listed["total"], 2);
  EXPECT_EQ(listed["list"].size(), 2u);
  soci::session sql(db_->pool());
  long long movements = 0;
  // The count covers every member, so any movement written for the refused row would show up here.
  sql << "SELECT COUNT(*) FROM member_balance_movements", soci::into(movements);
  EXPECT_EQ(movements, 1);  // the first pass left nothing behind
}

// Writes movements directly through the ledger functions inside one write transaction, then checks
// the stored figures against the movements.
TEST_F(MemberHandlerTest, LedgersKeepTheFigureEqualToTheirSum) {
  const auto member_id = create_member("张三", "13800000001");
  soci::session sql(db_->pool());
  // The scope built from the owner's store and brand, which the ledger calls check the member
  // against.
  const auto store = TrustedScopes::store(owner_.store_id, owner_.brand_id);
  {
    WriteTx tx(sql, db_->dialect());
    // append_balance returns the balance after the movement: 0 + 5000 = 5000, then 5000 − 1250 =
    // 3750.
    EXPECT_EQ(ledger::append_balance(tx, store, member_id,
                                     {"recharge", 5000, "order", 7, owner_.account_id, ""}, now()),
              5000);
    EXPECT_EQ(ledger::append_balance(tx, store, member_id,
                                     {"consume", -1250, "order", 8, std::nullopt, ""}, now()),
              3750);
    // Taking 3751 from 3750 would go below zero, so the call throws an ApiError with kRefused. The
    // transaction is still committed afterwards, and the final checks show the balance stayed at
    // 3750.
    try {
      ledger::append_balance(tx, store, member_id, {"consume", -3751, "order", 9, std::nullopt, ""},
                             now());
      ADD_FAILURE() << "overdraft accepted";
    } catch (const ApiError& e) {
      EXPECT_EQ(e.code(), ErrorCode::kRefused);
      EXPECT_STREQ(e.what(), "会员余额不足");
    }
    // append_points returns the points after the movement, here 0 + 30 = 30.
    EXPECT_EQ(ledger::append_points(tx, store, member_id,
                                    {"manual", 30, "", std::nullopt, std::nullopt, "赠送"}, now()),
              30);
    tx.commit();
  }
  // Another brand's scope does not reach the member.
  const auto other = seed_brand("别家", "13900000002");
  try {
    WriteTx tx(sql, db_->dialect());
    ledger::append_points(tx, TrustedScopes::store(other.store_id, other.brand_id), member_id,
                          {"manual", 1, "", std::nullopt, std::nullopt, ""}, now());
    ADD_FAILURE() << "another brand moved the points";
  } catch (const ApiError& e) {
    EXPECT_EQ(e.code(), ErrorCode::kNotFound);
  }

  // The checked invariant is that members.balance_cents equals both the sum of its movements and
  // the balance_after of the latest one. Here that is 3750, which detail shows as "37.50".
  long long balance = 0;
  long long sum = 0;
  long long last_after = 0;
  sql << "SELECT balance_cents FROM members WHERE id = :m", soci::use(member_id),
      soci::into(balance);
  sql << "SELECT SUM(amount_cents) FROM member_balance_movements WHERE member_id = :m",
      soci::use(member_id), soci::into(sum);
  sql << "SELECT balance_after_cents FROM member_balance_movements WHERE member_id = :m ORDER BY "
         "id DESC LIMIT 1",
      soci::use(member_id), soci::into(last_after);
  EXPECT_EQ(balance, 3750);
  EXPECT_EQ(sum, balance);
  EXPECT_EQ(last_after, balance);
  const auto detail = post("/api/store/member/detail", {{"id", member_id}}, owner_.token)["data"];
  EXPECT_EQ(detail["balance"], "37.50");
  EXPECT_EQ(detail["integral"], 30);
}

// Twenty-five members share the search text in their names. One is destroyed later, leaving 24
// matches.
TEST_F(MemberHandlerTest, BroadAndNarrowSearchesAgree) {
  std::vector<std::int64_t> wangs;
  wangs.reserve(25);
  for (int i = 0; i < 25; ++i) {
    // The mobiles are "1390000" followed by 1000 to 1024, giving 25 distinct 11-digit numbers.
    wangs.push_back(create_member("王" + std::to_string(i), "1390000" + std::to_string(1000 + i)));
  }
  create_member("李四", "13800000001");
  // This member's name and card number contain the same letters in different case, so one search
  // matches it two ways.
  const auto both =
      post("/api/store/member/form",
           {{"name", "AB12345"}, {"mobile", "13800000002"}, {"number", "ab12345"}}, owner_.token);
  ASSERT_EQ(code_of(both), 0);
  ASSERT_EQ(code_of(post("/api/store/member/destroy", {{"id", wangs[3]}}, owner_.token)), 0);
  // The destroyed member is removed from the expected ids as well.
  wangs.erase(wangs.begin() + 3);
  std::reverse(wangs.begin(), wangs.end());  // newest first

  // Small pages walk the brand's members newest first; a page of 30 sorts the matches:
  // both give the same rows in the same order.
  for (const int size : {3, 30}) {
    std::vector<std::int64_t> seen;
    for (int page = 1; page <= 9; ++page) {
      const auto answer = post("/api/store/member/list",
                               {{"words", "王"}, {"page", page}, {"pageSize", size}}, owner_.token);
      ASSERT_EQ(code_of(answer), 0);
      EXPECT_EQ(answer["data"]["total"], 24);
      for (const auto& row : answer["data"]["list"]) seen.push_back(row["id"]);
    }
    // Comparing whole vectors checks the order and that no row is repeated or skipped across
    // pages.
    EXPECT_EQ(seen, wangs) << "page size " << size;
  }
  // One member matching two ways (name and card number) counts once.
  const auto twice = post("/api/store/member/list", {{"words", "AB123"}}, owner_.token)["data"];
  EXPECT_EQ(twice["total"], 1);
  EXPECT_EQ(twice["list"].size(), 1u);
  // Live members number 25 + 2 − 1 = 26, and the trashed listing holds only the destroyed one.
  EXPECT_EQ(post("/api/store/member/list", {}, owner_.token)["data"]["total"], 26);
  EXPECT_EQ(post("/api/store/member/list", {{"trashed", 1}}, owner_.token)["data"]["total"], 1);
}

// While a member holds the grade, destroying it gives 422 with a message that counts that one
// member.
TEST_F(MemberHandlerTest, DeletingAGradeLeavesItsDeletedMembersWithoutOne) {
  const auto grade =
      post("/api/store/member/grade/form", {{"name", "银卡"}}, owner_.token)["data"]["id"];
  const auto answer =
      post("/api/store/member/form",
           {{"name", "张三"}, {"mobile", "13800000001"}, {"grade_id", grade}}, owner_.token);
  const auto member_id = answer["data"]["id"];
  const auto in_use = post("/api/store/member/grade/destroy", {{"id", grade}}, owner_.token);
  EXPECT_EQ(code_of(in_use), 422);
  EXPECT_EQ(in_use["msg"], "该等级下还有 1 位会员，请先调整他们的等级后再删除");
  // Once the member is destroyed, the grade can be deleted, so the in-use count ignores destroyed
  // members. After restore, the member reports no grade instead of the deleted one.
  ASSERT_EQ(code_of(post("/api/store/member/destroy", {{"id", member_id}}, owner_.token)), 0);
  ASSERT_EQ(code_of(post("/api/store/member/grade/destroy", {{"id", grade}}, owner_.token)), 0);
  ASSERT_EQ(code_of(post("/api/store/member/restore", {{"id", member_id}}, owner_.token)), 0);
  const auto detail = post("/api/store/member/detail", {{"id", member_id}}, owner_.token)["data"];
  EXPECT_EQ(detail["grade_id"], nullptr);
  EXPECT_EQ(detail["grade"], nullptr);
}

}  // namespace
}  // namespace korva::server::testing
