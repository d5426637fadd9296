// The member import over HTTP: the template, row-level results and the file refusals.
#include <map>
#include <string>

#include "member_api_fixture.hpp"
#include "workbook_fixture.hpp"

namespace korva::apitest {
namespace {

using korva::server::member::testing::Number;
using korva::server::member::testing::Rows;
namespace fixture = korva::server::member::testing;

// Import tests over HTTP. They use the helpers inherited from MemberApiTest: http, import, list,
// rows_in, database and the admin_ token.
class ImportApi : public MemberApiTest {
 protected:
  // What the import wrote for one member: its opening balance as the one manual movement of
  // its balance ledger, and its counts as the items of one card.
  void expect_opening_ledger(std::int64_t member_id, long long balance_cents,
                             const std::map<std::string, long long>& counts) {
    // A session for direct queries against the tables the import wrote.
    const auto sql = database();
    long long movements = 0;
    *sql << "SELECT COUNT(*) FROM member_balance_movements WHERE member_id = :m",
        soci::use(member_id), soci::into(movements);
    // A failed ASSERT here returns only from this helper, and the calling test carries on.
    ASSERT_EQ(movements, 1) << "member " << member_id;
    std::string kind;
    std::string source;
    std::string remark;
    long long amount = 0;
    long long after = 0;
    long long stored = 0;
    *sql << "SELECT kind, source_type, remark, amount_cents, balance_after_cents FROM "
            "member_balance_movements WHERE member_id = :m",
        soci::use(member_id), soci::into(kind), soci::into(source), soci::into(remark),
        soci::into(amount), soci::into(after);
    *sql << "SELECT balance_cents FROM members WHERE id = :m", soci::use(member_id),
        soci::into(stored);
    EXPECT_EQ(kind, "manual");
    EXPECT_EQ(source, "import");
    EXPECT_EQ(remark, "导入期初余额");
    // For an opening movement, the amount, balance_after and the member's stored balance are the
    // same figure, for example 10050 for 100.5.
    EXPECT_EQ(amount, balance_cents);
    EXPECT_EQ(after, balance_cents);
    EXPECT_EQ(stored, balance_cents);

    std::map<std::string, long long> held;
    soci::rowset<soci::row> items =
        (sql->prepare << "SELECT p.name, i.origin_number, i.current_number, c.name "
                         "FROM member_card_items i JOIN member_cards c ON c.id = i.member_card_id "
                         "JOIN products p ON p.id = i.product_id WHERE i.member_id = :m",
         soci::use(member_id));
    // Each row is one card item: the product name, the origin and current counts, and the name of
    // the card holding it.
    for (const auto& item : items) {
      // The count columns may come back as int or as long long, so the lambda reads whichever type
      // the column reports.
      const auto number = [&](std::size_t i) {
        return item.get_properties(i).get_data_type() == soci::dt_integer
                   ? static_cast<long long>(item.get<int>(i))
                   : item.get<long long>(i);
      };
      // Nothing has been used yet, so the current count equals the origin count, and every item
      // sits on the card named as the import card.
      EXPECT_EQ(number(1), number(2));
      EXPECT_EQ(item.get<std::string>(3), "导入次卡");
      // Items are collected by product name, so the comparison ignores row order. An empty counts
      // map expects no items at all.
      held[item.get<std::string>(0)] = number(1);
    }
    EXPECT_EQ(held, counts);

    // Each count is the sum of its card movements: one `issue` movement of the import.
    long long unmatched = 0;
    *sql << "SELECT COUNT(*) FROM member_card_items i WHERE i.member_id = :m AND "
            "i.current_number <> (SELECT COALESCE(SUM(v.amount), 0) FROM member_card_movements v "
            "WHERE v.member_card_item_id = i.id AND v.kind = 'issue' AND v.source_type = "
            "'import')",
        soci::use(member_id), soci::into(unmatched);
    EXPECT_EQ(unmatched, 0) << "member " << member_id;
  }
};

// Turns a literal into a std::string cell, keeping text cells distinct from Number cells in a row.
std::string text(const char* value) { return value; }

TEST_F(ImportApi, TemplateIsTheFixedWorkbook) {
  const auto file = http().get("/api/store/member/import/template", admin_);
  ASSERT_EQ(file.status, 200);
  EXPECT_EQ(file.headers.at("content-type"),
            "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
  EXPECT_NE(file.headers.at("content-disposition").find("attachment"), std::string::npos);
  EXPECT_EQ(file.body.substr(0, 2), "PK");
  // Importing it untouched imports nothing.
  const auto empty = import(file.body);
  ASSERT_EQ(empty["code"], 0) << empty.dump();
  EXPECT_EQ(empty["data"]["total"], 0);

  // A failure is still an envelope, with the HTTP status telling the interface.
  const auto anonymous = http().get("/api/store/member/import/template");
  EXPECT_EQ(anonymous.status, 401);
  EXPECT_EQ(anonymous.json()["code"], 401);
  const auto cashier = http().get("/api/store/member/import/template", login_as_cashier());
  EXPECT_EQ(cashier.status, 403);
}

// Nine data rows fill spreadsheet rows 2 to 10, each set up to get one specific outcome.
TEST_F(ImportApi, EveryRowGetsItsOwnResult) {
  // The grade that the full row in row 2 names.
  const auto gold =
      post("/api/store/member/grade/form", {{"name", "金卡"}, {"has_discount", 1}, {"discount", 9}},
           admin_)["data"]["id"];
  // Two items of type 2, whose names the counts column of row 2 uses; row 9 names an item that was
  // never created.
  create_item(2, "洗车");
  create_item(2, "打蜡");
  // An existing member whose mobile row 4 reuses.
  create_member({{"name", "老会员"}, {"mobile", "13900000001"}});
  const Rows rows = {
      // row 2: every column
      {text("王小明"), text("13900000011"), text("男"), text("浙A10001"), text("金卡"),
       text("1990-05-01"), Number{100.5}, text("洗车:3;打蜡:2"), text("老客户")},
      // row 3: only what is required
      {text("李小红"), text("13900000012")},
      // row 4: the mobile of an existing member
      {text("重复客"), text("13900000001")},
      // row 5: a bad mobile
      {text("错号客"), text("1390000")},
      // row 6: an unknown grade
      {text("无级客"), text("13900000014"), text(""), text(""), text("钻石卡")},
      // row 7: the mobile of row 2
      {text("又一个"), text("13900000011")},
      // row 8: numbers typed as numbers, a birthday as a date cell
      {text("数字客"), Number{13900000016}, text("女"), Number{8848}, text(""), Number{32874},
       Number{20}},
      // row 9: an item the store does not sell
      {text("未知项"), text("13900000017"), text(""), text(""), text(""), text(""), text(""),
       text("洗车:3;抛光:1")},
      // row 10: the card number of row 2 in other letters
      {text("卡号重"), text("13900000018"), text(""), text("浙a10001")},
  };
  const auto answer = import(fixture::import_file(rows));
  ASSERT_EQ(answer["code"], 0) << answer.dump();
  const auto& result = answer["data"];
  // Rows 2, 3 and 8 are created. Rows 4, 7 and 10 are skipped as duplicates. Rows 5, 6 and 9 fail
  // on a rule.
  EXPECT_EQ(result["total"], 9);
  EXPECT_EQ(result["created"], 3);
  EXPECT_EQ(result["skipped"], 3);
  EXPECT_EQ(result["failed"], 3);
  // The failures list includes the skipped rows, each with its own reason, in row order; created
  // rows do not appear in it.
  const nlohmann::json failures = {
      {{"row", 4}, {"reason", "手机号已存在，已跳过"}},
      {{"row", 5}, {"reason", "手机号格式有误，应为 11 位大陆手机号"}},
      {{"row", 6}, {"reason", "等级「钻石卡」不存在"}},
      {{"row", 7}, {"reason", "手机号与第 2 行重复，已跳过"}},
      {{"row", 9}, {"reason", "次卡项目「抛光」不是本店的商品或服务"}},
      {{"row", 10}, {"reason", "会员卡号/车牌号与第 2 行重复，已跳过"}},
  };
  EXPECT_EQ(result["failures"], failures);

  // Four members: the one made beforehand plus the three created rows.
  EXPECT_EQ(list({})["total"], 4);
  const auto full = list({{"words", "13900000011"}})["list"];
  ASSERT_EQ(full.size(), 1u);
  EXPECT_EQ(full[0]["name"], "王小明");
  // Gender comes back as a string: "1" for 男, "2" for 女, and "0" when the cell is blank.
  EXPECT_EQ(full[0]["gender"], "1");
  EXPECT_EQ(full[0]["number"], "浙A10001");
  EXPECT_EQ(full[0]["grade"]["id"], gold);
  EXPECT_EQ(full[0]["birthday"], "1990-05-01");
  EXPECT_EQ(full[0]["balance"], "100.50");
  EXPECT_EQ(full[0]["products_count"], 5);
  EXPECT_EQ(full[0]["card_count"], 1);
  EXPECT_EQ(full[0]["remark"], "老客户");
  expect_opening_ledger(full[0]["id"], 10050, {{"洗车", 3}, {"打蜡", 2}});
  const auto bare = list({{"words", "李小红"}})["list"][0];
  EXPECT_EQ(bare["gender"], "0");
  EXPECT_EQ(bare["balance"], "0.00");
  EXPECT_EQ(bare["products_count"], 0);
  const auto numbers = list({{"words", "13900000016"}})["list"][0];
  // Row 8's numeric cells read as their digits: the card number 8848, serial 32874 as 1990-01-01,
  // and a balance of 20 as 2000 cents.
  EXPECT_EQ(numbers["number"], "8848");
  EXPECT_EQ(numbers["birthday"], "1990-01-01");
  EXPECT_EQ(numbers["balance"], "20.00");
  EXPECT_EQ(numbers["gender"], "2");
  expect_opening_ledger(numbers["id"], 2000, {});
  // Only the two rows with a balance wrote a movement; only the row with counts a card.
  EXPECT_EQ(rows_in("member_balance_movements"), 2);
  EXPECT_EQ(rows_in("member_cards"), 1);

  // The same file again: everything that was created is now skipped.
  const auto again = import(fixture::import_file(rows))["data"];
  EXPECT_EQ(again["created"], 0);
  EXPECT_EQ(again["skipped"], 6);
  EXPECT_EQ(again["failed"], 3);
  EXPECT_EQ(list({})["total"], 4);
}

// A row whose mobile belongs to an existing member is counted as skipped, not failed, and the
// other rows are still created.
TEST_F(ImportApi, TemplateFilledWithThreeRowsOfWhichOneDuplicates) {
  create_member({{"name", "老会员"}, {"mobile", "13900000001"}});
  const auto answer = import(fixture::import_file({{text("甲"), text("13900000021")},
                                                   {text("乙"), text("13900000001")},
                                                   {text("丙"), text("13900000023")}}));
  ASSERT_EQ(answer["code"], 0) << answer.dump();
  EXPECT_EQ(answer["data"]["total"], 3);
  EXPECT_EQ(answer["data"]["created"], 2);
  EXPECT_EQ(answer["data"]["skipped"], 1);
  EXPECT_EQ(answer["data"]["failed"], 0);
}

TEST_F(ImportApi, FilesThatAreNotTheTemplateAreRefusedWhole) {
  // The template header with its second column renamed.
  const auto header_changed = [] {
    auto header = fixture::import_header();
    header[1] = std::string("电话");
    return fixture::workbook({header, {text("甲"), text("13900000021")}});
  }();
  // The template header with one column added at the end.
  const auto extra_column = [] {
    auto header = fixture::import_header();
    header.emplace_back(std::string("积分"));
    return fixture::workbook({header, {text("甲"), text("13900000021")}});
  }();
  // Each case must be refused as a whole, with code 400 and its exact message. CSV text and a PNG
  // signature both fail as non-xlsx, and workbook({}) has no header row at all.
  const struct {
    std::string bytes;
    const char* message;
  } cases[] = {
      {"姓名,手机号\n甲,13900000021\n",
       "无法读取表格：不是有效的 .xlsx 文件。仅支持 .xlsx 文件，请下载固定模板填写"},
      {std::string("\x89PNG\r\n\x1a\n", 8),
       "无法读取表格：不是有效的 .xlsx 文件。仅支持 .xlsx 文件，请下载固定模板填写"},
      {header_changed, "表头与模板不一致，请下载固定模板填写，不要修改表头"},
      {extra_column, "表头与模板不一致，请下载固定模板填写，不要修改表头"},
      {fixture::workbook({}), "表格是空的，请下载固定模板填写"},
  };
  for (const auto& c : cases) {
    const auto answer = import(c.bytes);
    EXPECT_EQ(answer["code"], 400) << c.message;
    EXPECT_EQ(answer["msg"], c.message);
  }
  // A multipart body with only the closing boundary has no file field, which gets its own message.
  const auto missing = http().post_raw("/api/store/member/import", "--x--\r\n",
                                       "multipart/form-data; boundary=x", admin_);
  EXPECT_EQ(missing.json()["msg"], "请选择要导入的文件（字段 file）");
  // Nothing from any refused case reached the members table.
  EXPECT_EQ(list({})["total"], 0);
  EXPECT_EQ(rows_in("members"), 0);
}

// 5001 rows are refused as a whole; removing one leaves exactly 5000, which are all accepted.
TEST_F(ImportApi, AtMostFiveThousandRows) {
  Rows rows;
  // The mobiles 13500000000 + i are distinct and 11 digits long for every i up to 5000.
  for (int i = 0; i < 5001; ++i) rows.push_back({text("批量"), std::to_string(13500000000LL + i)});
  // The first row is widened to seven cells so that its balance column can be set.
  rows.front().resize(7);
  rows.front()[6] = Number{10};  // a balance too: nothing of it may reach the ledger
  const auto too_many = import(fixture::import_file(rows));
  EXPECT_EQ(too_many["code"], 400);
  EXPECT_EQ(too_many["msg"], "单次最多导入 5000 行，请分批导入");
  EXPECT_EQ(list({})["total"], 0);
  EXPECT_EQ(rows_in("members"), 0);
  EXPECT_EQ(rows_in("member_balance_movements"), 0);

  // Dropping the last row leaves mobiles up to 13500004999, which the final search looks for.
  rows.pop_back();
  const auto answer = import(fixture::import_file(rows));
  // The dump is cut to 300 characters because an answer for 5000 rows would bury the failure
  // message.
  ASSERT_EQ(answer["code"], 0) << answer.dump().substr(0, 300);
  EXPECT_EQ(answer["data"]["total"], 5000);
  EXPECT_EQ(answer["data"]["created"], 5000);
  EXPECT_EQ(list({})["total"], 5000);
  EXPECT_EQ(list({{"words", "13500004999"}})["total"], 1);
}

// A cashier's import is refused with 403, and no member is written.
TEST_F(ImportApi, ImportBelongsToTheStoreSettings) {
  const auto answer =
      import(fixture::import_file({{text("甲"), text("13900000021")}}), login_as_cashier());
  EXPECT_EQ(answer["code"], 403);
  EXPECT_EQ(list({})["total"], 0);
}

}  // namespace
}  // namespace korva::apitest
