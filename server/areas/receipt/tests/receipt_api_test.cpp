// The print configuration and the cloud printer against a real server: defaults until saved,
// the whole record replaced and checked key by key, each store its own, the settings key
// for every change, and cloud printing only with a bound printer.
#include <fstream>
#include <string>
#include <vector>

#include "areas/member/tests/member_api_fixture.hpp"

namespace korva::apitest {
namespace {

// Every route is called with POST, the reads included.
constexpr const char* kConfig = "/api/store/setting/printer/config";
constexpr const char* kConfigForm = "/api/store/setting/printer/config-form";
constexpr const char* kDetail = "/api/store/setting/printer/detail";
constexpr const char* kForm = "/api/store/setting/printer/form";

// Builds on the member fixture, which provides post, login, admin_, database() and the running
// server.
class ReceiptApi : public MemberApiTest {
 protected:
  // Posts as the administrator unless a token is given, expects code 0 and returns the data. An
  // empty token falls back to admin_, so an anonymous call has to use post directly, as the 401
  // check does.
  nlohmann::json ok(const std::string& path, const nlohmann::json& body = nlohmann::json::object(),
                    const std::string& token = {}) {
    const auto answer = post(path, body, token.empty() ? admin_ : token);
    EXPECT_EQ(answer["code"], 0) << path << " " << body.dump() << " -> " << answer.dump();
    return answer["data"];
  }

  // A staff member of the current store holding `permissions`, signed in.
  std::string staff(const std::string& mobile, const nlohmann::json& permissions) {
    // The name is 员工 followed by the mobile from its eighth character on: 13700000021 gives
    // 员工0021.
    ok("/api/store/staff/form", {{"name", "员工" + mobile.substr(7)},
                                 {"mobile", mobile},
                                 {"password", "staff-pass-1"},
                                 {"status", 1},
                                 {"permissions", permissions}});
    return login(mobile, "staff-pass-1");
  }

  // A complete form that mixes non-default values in, so a saved record can be told apart from the
  // defaults; changes overwrite or add keys at the top level.
  static nlohmann::json record(const nlohmann::json& changes = nlohmann::json::object()) {
    nlohmann::json form = {{"print_mode", "local"}, {"auto_print", false},  {"name", "柯沃洗车"},
                           {"endnote", "谢谢惠顾"}, {"phone", true},        {"address", false},
                           {"operator", true},      {"qrcode", false},      {"barcode", true},
                           {"member_name", false},  {"member_mobile", true}};
    form.update(changes);
    return form;
  }
};

// Before any save, the answer is the PrintConfig defaults, no printer (id and status 0) and the
// demo store's texts.
TEST_F(ReceiptApi, DefaultsUntilSavedThenTheWholeRecord) {
  EXPECT_EQ(ok(kConfig), (nlohmann::json{{"print_mode", "local"},
                                         {"auto_print", false},
                                         {"name", ""},
                                         {"endnote", ""},
                                         {"phone", true},
                                         {"address", true},
                                         {"operator", true},
                                         {"qrcode", true},
                                         {"barcode", true},
                                         {"member_name", true},
                                         {"member_mobile", true},
                                         {"printer_id", 0},
                                         {"status", 0},
                                         {"store_contact_mobile", "13800000000"},
                                         {"store_address", "演示路 1 号"},
                                         {"store_qrcode", ""}}));
  EXPECT_TRUE(ok(kDetail).is_null());

  // Flags as the interface may send them: booleans, 0/1, "0"/"1"; texts trimmed.
  ok(kConfigForm, record({{"name", "  柯沃洗车 "}, {"phone", 1}, {"member_mobile", "1"}}));
  {
    // The QR text is written straight into stores to show that config reads it from there on each
    // call, not from the saved setting, and that a URL containing ? and & comes back unchanged.
    const auto sql = database();
    *sql << "UPDATE stores SET qrcode = 'https://m.example.cn/s/1?a=1&b=2' WHERE id = 1";
  }
  // expected is record() unchanged: the padded name must come back trimmed, and the 1 and "1"
  // flags must come back as true.
  auto expected = record();
  expected.update({{"printer_id", 0},
                   {"status", 0},
                   {"store_contact_mobile", "13800000000"},
                   {"store_address", "演示路 1 号"},
                   {"store_qrcode", "https://m.example.cn/s/1?a=1&b=2"}});
  EXPECT_EQ(ok(kConfig), expected);

  // A whole record: what is left out is empty, off, or the local mode.
  ok(kConfigForm, {{"barcode", true}});
  // Only barcode was sent, so every other switch, auto_print included, reads false rather than the
  // true defaults of a store that has never saved.
  const auto bare = ok(kConfig);
  EXPECT_EQ(bare["print_mode"], "local");
  EXPECT_EQ(bare["name"], "");
  EXPECT_EQ(bare["barcode"], true);
  for (const char* key :
       {"phone", "address", "operator", "qrcode", "member_name", "member_mobile", "auto_print"}) {
    EXPECT_EQ(bare[key], false) << key;
  }
}

// Each bad body is a valid record with one key broken, so a 400 can only come from that key.
TEST_F(ReceiptApi, EveryKeyIsChecked) {
  ok(kConfigForm, record());
  const std::vector<nlohmann::json> bad = {
      {{"print_mode", "usb"}},
      {{"print_mode", 1}},
      {{"name", std::string(33, 'a')}},
      {{"name", "第一行\n第二行"}},
      {{"endnote", std::string(65, 'b')}},
      {{"endnote", 5}},
      {{"phone", "x"}},
      {{"qrcode", 2}},
      {{"auto_print", {1}}},
  };
  for (const auto& change : bad) {
    const auto answer = post(kConfigForm, record(change), admin_);
    EXPECT_EQ(answer["code"], 400) << change.dump() << " -> " << answer.dump();
  }
  EXPECT_EQ(ok(kConfig)["name"], "柯沃洗车");  // nothing was saved

  // Missing fields give 400. An SN that breaks the format gives 422 with the format message,
  // including the SN that ends in a quote and dashes.
  for (const auto& [body, code] : std::vector<std::pair<nlohmann::json, int>>{
           {{{"sn", "ABC12345"}}, 400},                              // no name
           {{{"name", "前台"}}, 400},                                // no SN
           {{{"name", "前台"}, {"sn", "AB12"}}, 422},                // too short
           {{{"name", "前台"}, {"sn", std::string(33, '7')}}, 422},  // too long
           {{{"name", "前台"}, {"sn", "ABC-12345"}}, 422},           // not letters and digits
           {{{"name", "前台"}, {"sn", "ABC12345'; --"}}, 422},
       }) {
    const auto answer = post(kForm, body, admin_);
    EXPECT_EQ(answer["code"], code) << body.dump() << " -> " << answer.dump();
    if (code == 422) {
      EXPECT_EQ(answer["msg"], "SN码应为 6–32 位字母或数字");
    }
  }
  // None of the rejected SNs was bound.
  EXPECT_TRUE(ok(kDetail).is_null());
  EXPECT_EQ(ok(kConfig)["printer_id"], 0);
}

// The refusal comes from config_form's check inside the transaction, so the stored mode stays
// local.
TEST_F(ReceiptApi, CloudModeNeedsABoundPrinter) {
  ok(kConfigForm, record());
  const auto refused = post(kConfigForm, record({{"print_mode", "cloud"}}), admin_);
  EXPECT_EQ(refused["code"], 422);
  EXPECT_EQ(refused["msg"], "云打印需要先设置打印机，或切换为本地打印机");
  EXPECT_EQ(ok(kConfig)["print_mode"], "local");

  ok(kForm, {{"name", "前台"}, {"sn", "KV58A0001"}});
  EXPECT_EQ(ok(kDetail), (nlohmann::json{{"name", "前台"}, {"sn", "KV58A0001"}}));
  const auto bound = ok(kConfig);
  EXPECT_GT(bound["printer_id"].get<std::int64_t>(), 0);
  // 1 is the normal state, as reported at binding.
  EXPECT_EQ(bound["status"], 1);

  ok(kConfigForm, record({{"print_mode", "cloud"}, {"auto_print", true}}));
  EXPECT_EQ(ok(kConfig)["print_mode"], "cloud");
  EXPECT_EQ(ok(kConfig)["auto_print"], true);

  // Binding again replaces the store's one printer.
  ok(kForm, {{"name", "后厨"}, {"sn", "kv58b0002"}});
  EXPECT_EQ(ok(kDetail), (nlohmann::json{{"name", "后厨"}, {"sn", "kv58b0002"}}));
  // The upsert on store_id keeps the first row's id, and the count below confirms that no second
  // row exists.
  EXPECT_EQ(ok(kConfig)["printer_id"], bound["printer_id"]);
  const auto sql = database();
  long long printers = 0;
  *sql << "SELECT COUNT(*) FROM cloud_printers", soci::into(printers);
  EXPECT_EQ(printers, 1);
}

// Any signed-in account may read the configuration; the other three routes need the
// setting:printer key.
TEST_F(ReceiptApi, SettingsKeyForChangesWhileEveryAccountReads) {
  ok(kConfigForm, record());
  const auto cashier = login_as_cashier();
  EXPECT_EQ(ok(kConfig, {}, cashier)["name"], "柯沃洗车");
  for (const char* path : {kConfigForm, kDetail, kForm}) {
    // The cashier lacks setting:printer and gets 403 on each route. The body carries an SN so that
    // only access, not input, can be the cause.
    const auto answer = post(path, record({{"sn", "ABC12345"}}), cashier);
    EXPECT_EQ(answer["code"], 403) << path;
  }
  const auto printer_staff = staff("13700000021", {"setting:printer"});
  ok(kConfigForm, record({{"name", "打印员改的"}}), printer_staff);
  ok(kForm, {{"name", "前台"}, {"sn", "ABC12345"}}, printer_staff);
  EXPECT_EQ(ok(kConfig)["name"], "打印员改的");
  EXPECT_EQ(ok(kDetail, {}, printer_staff)["sn"], "ABC12345");
  // A request with no token at all gives 401.
  EXPECT_EQ(post(kConfig, {}, "")["code"], 401);
}

// Two stores of one brand: the configuration and the printer follow the session's current store
// after switch-store, and a separately registered store sees neither.
TEST_F(ReceiptApi, EachStoreKeepsItsOwn) {
  ok(kConfigForm, record());
  ok(kForm, {{"name", "前台"}, {"sn", "MAIN0001"}});
  ok(kConfigForm, record({{"print_mode", "cloud"}}));

  const auto stores = ok("/api/store/account/brand-stores");
  // The fixture's brand has exactly two stores, listed main first.
  ASSERT_EQ(stores.size(), 2u);
  const auto main_store = stores[0]["id"];
  const auto branch = stores[1]["id"];
  ok("/api/store/account/switch-store", {{"store_id", branch}});
  // The branch starts from the defaults, with no printer of its own: cloud mode is refused
  // there, and ids in the body never choose the store.
  const auto fresh = ok(kConfig, {{"store_id", main_store}});
  EXPECT_EQ(fresh["name"], "");
  EXPECT_EQ(fresh["print_mode"], "local");
  EXPECT_EQ(fresh["printer_id"], 0);
  // The branch's stores row has no contact mobile, unlike the main store's 13800000000.
  EXPECT_EQ(fresh["store_contact_mobile"], "");
  EXPECT_TRUE(ok(kDetail, {{"store_id", main_store}}).is_null());
  // The store_id in the body is ignored, so the main store's printer does not count and cloud mode
  // is refused.
  EXPECT_EQ(post(kConfigForm, record({{"print_mode", "cloud"}, {"store_id", main_store}}),
                 admin_)["code"],
            422);
  ok(kConfigForm, record({{"name", "分店小票"}, {"store_id", main_store}}));
  ok(kForm, {{"name", "分店前台"}, {"sn", "BRANCH01"}, {"store_id", main_store}});
  EXPECT_EQ(ok(kConfig)["name"], "分店小票");

  ok("/api/store/account/switch-store", {{"store_id", main_store}});
  const auto mine = ok(kConfig);
  EXPECT_EQ(mine["name"], "柯沃洗车");
  EXPECT_EQ(mine["print_mode"], "cloud");
  EXPECT_EQ(ok(kDetail)["sn"], "MAIN0001");

  // Another brand sees only its own.
  const auto outsider = register_store("别家的店", "13912340002", "outsider-1");
  const auto theirs = ok(kConfig, {}, outsider);
  EXPECT_EQ(theirs["name"], "");
  EXPECT_EQ(theirs["printer_id"], 0);
  EXPECT_TRUE(ok(kDetail, {}, outsider).is_null());
}

// printed() reads each line of cloud-print-outbox.jsonl in the server's data directory as one job.
// A job should appear only when cloud mode and auto_print are both on.
TEST_F(ReceiptApi, CloudModePrintsEachTradeWhenAutomaticPrintingIsOn) {
  const auto sell = [&] {
    const auto answer = post("/api/store/deal/fastConsume",
                             {{"member", {{"name", "散客"}, {"mobile", "-"}}},
                              {"name", "快捷收款"},
                              {"price", "10"},
                              {"original_price", "10"},
                              {"staffs", nlohmann::json::array()},
                              {"payment", {{"id", 1}, {"name", "现金"}}},
                              {"submit", true},
                              {"use_integral", 0},
                              {"coupon_id", 0},
                              {"images", nlohmann::json::array()},
                              {"remark", ""}},
                             admin_);
    EXPECT_EQ(answer["code"], 0) << answer.dump();
    return answer["data"]["order_id"].get<std::int64_t>();
  };
  const auto printed = [&] {
    std::vector<nlohmann::json> jobs;
    std::ifstream outbox(server_.data_dir() / "cloud-print-outbox.jsonl");
    for (std::string line; std::getline(outbox, line);) jobs.push_back(nlohmann::json::parse(line));
    return jobs;
  };
  ok(kForm, {{"name", "前台"}, {"sn", "KV58A0001"}});
  sell();  // local mode: nothing goes to the cloud printer
  ok(kConfigForm, record({{"print_mode", "cloud"}, {"auto_print", false}}));
  // Cloud mode with auto_print off prints nothing either, so neither sale leaves anything in the
  // outbox.
  sell();
  EXPECT_TRUE(printed().empty());

  ok(kConfigForm, record({{"print_mode", "cloud"}, {"auto_print", true}}));
  const auto id = sell();
  const auto jobs = printed();
  // Only the third sale printed. Its job names the bound printer's SN and the order's number, and
  // the receipt text contains the store's name.
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0]["sn"], "KV58A0001");
  EXPECT_EQ(jobs[0]["order_number"], ok("/api/store/order/detail", {{"id", id}})["order_number"]);
  EXPECT_NE(jobs[0]["text"].get<std::string>().find("柯沃演示总店"), std::string::npos);
}

}  // namespace
}  // namespace korva::apitest
