/*
 * Extends the API test base with the administrator token taken in SetUp, which every helper sends
 * unless given another token. Items, grades, points rules and members are created through the
 * store endpoints. Members come from a generated spreadsheet upload and are then found by mobile.
 * Deal bodies are built by line, normal, walk_in and member_ref and posted with deal, optionally
 * under a key. The server's tables are read through a fresh database session per query, to count
 * what a submission wrote and to check that every ledger matches its figure.
 */
#pragma once
// Helpers of the deal API tests: the demo brand's administrator signed in, items with stock,
// members with balances through the import (the ledger's manual movements), points rules,
// deal requests with and without an Idempotency-Key, and the server's database read beside
// it: orders, lines and every ledger.
#include <soci/postgresql/soci-postgresql.h>
#include <soci/soci.h>
#include <soci/sqlite3/soci-sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "areas/member/tests/workbook_fixture.hpp"
#include "harness.hpp"

namespace korva::apitest {

// The deal endpoints.
inline constexpr const char* kNormal = "/api/store/deal/normal";
inline constexpr const char* kFast = "/api/store/deal/fastConsume";
inline constexpr const char* kApply = "/api/store/deal/applyCard";
inline constexpr const char* kUse = "/api/store/deal/useCard";
inline constexpr const char* kExchange = "/api/store/deal/exchangeIntegral";

class DealApiTest : public ApiTest {
 protected:
  // The base SetUp runs first. The login token is then kept as the default for all requests.
  void SetUp() override {
    ApiTest::SetUp();
    admin_ = login_as_admin();
  }

  nlohmann::json ok(const std::string& path, const nlohmann::json& body,
                    const std::string& token = {}) {
    const auto answer = post(path, body, token.empty() ? admin_ : token);
    // The EXPECT does not stop the test, so on a nonzero code the caller still receives whatever
    // data came back.
    EXPECT_EQ(answer["code"], 0) << path << " " << body.dump() << " -> " << answer.dump();
    return answer["data"];
  }

  // A product (type 1, with stock) or service (type 2) of the current store.
  std::int64_t item(int type, const std::string& name, const std::string& price,
                    std::int64_t stock = 0, const std::string& member_price = "",
                    const std::string& token = {}) {
    nlohmann::json form = {{"type", type}, {"name", name}, {"price", price}};
    // Stock is sent only for products (type 1). An empty member_price leaves that field out of the
    // form altogether.
    if (type == 1) form["stock"] = stock;
    if (!member_price.empty()) form["member_price"] = member_price;
    return ok("/api/store/product/form", form, token)["id"].get<std::int64_t>();
  }

  std::int64_t grade(const std::string& name, const std::string& discount,
                     const nlohmann::json& extra = nlohmann::json::object()) {
    nlohmann::json form = {{"name", name}, {"has_discount", 1}, {"discount", discount}};
    // `extra` is merged last, so it can override name, has_discount or discount as well as add
    // fields.
    form.update(extra);
    return ok("/api/store/member/grade/form", form)["id"].get<std::int64_t>();
  }

  // Members through the import: name, mobile, grade name, opening balance (yuan).
  struct NewMember {
    std::string name, mobile, grade;
    double balance = 0;
  };
  std::vector<std::int64_t> members(const std::vector<NewMember>& rows) {
    server::member::testing::Rows sheet;
    for (const auto& m : rows) {
      // The columns go in a fixed order: name, mobile, two blanks, grade, a blank, the balance as
      // a number cell, then two blanks.
      sheet.push_back({m.name, m.mobile, std::string(), std::string(), m.grade, std::string(),
                       server::member::testing::Number{m.balance}, std::string(), std::string()});
    }
    const auto bytes = server::member::testing::import_file(sheet);
    const auto answer =
        http().upload("/api/store/member/import", "file", "会员.xlsx", bytes, admin_);
    // Comparing created with the row count shows any row the import skipped.
    EXPECT_EQ(answer.json()["data"]["created"], rows.size()) << answer.body;
    std::vector<std::int64_t> ids;
    // Each id is the first list hit for the member's mobile, so mobiles must be distinct within a
    // test.
    for (const auto& m : rows) {
      const auto found = ok("/api/store/member/list", {{"words", m.mobile}});
      ids.push_back(found["list"].at(0)["id"].get<std::int64_t>());
    }
    return ids;
  }

  void points_rules(const nlohmann::json& rules) { ok("/api/store/setting/integral/form", rules); }

  // A deal request; `key` is sent as Idempotency-Key when given.
  nlohmann::json deal(const std::string& path, const nlohmann::json& body,
                      const std::string& key = {}, const std::string& token = {}) {
    std::vector<std::string> headers = {
        "Content-Type: application/json",
        "Expect:", "Authorization: Bearer " + (token.empty() ? admin_ : token)};
    if (!key.empty()) headers.push_back("Idempotency-Key: " + key);
    const auto answer = http().send("POST", path, body.dump(), headers);
    // Only the HTTP status is checked here. The JSON code is left to the caller, so refused deals
    // can be asserted.
    EXPECT_EQ(answer.status, 200) << answer.body;
    return answer.json();
  }

  // With is_custom_price false and price 0, the line asks for the item's own price. Staffs are
  // empty unless given.
  static nlohmann::json line(std::int64_t id, std::int64_t number = 1,
                             const nlohmann::json& staffs = nlohmann::json::array()) {
    return {{"id", id},
            {"number", number},
            {"staffs", staffs},
            {"is_custom_price", false},
            {"price", 0}};
  }

  // `products`: the lines (one line given as `{line(…)}` arrives as that line itself).
  static nlohmann::json normal(const nlohmann::json& products, const nlohmann::json& member,
                               bool submit,
                               const nlohmann::json& extra = nlohmann::json::object()) {
    // Defaults are payment id 1, no points used, no order discount and no coupon. `extra`
    // overrides any of them, such as coupon_id or change_give.
    nlohmann::json body = {
        {"member", member},
        {"payment", {{"id", 1}, {"name", "现金"}}},
        {"products", products.is_object() ? nlohmann::json::array({products}) : products},
        {"submit", submit},
        {"use_integral", 0},
        {"change_give", 0},
        {"coupon_id", 0},
        {"images", nlohmann::json::array()},
        {"remark", ""}};
    body.update(extra);
    return body;
  }

  static nlohmann::json walk_in() { return {{"name", "散客"}, {"mobile", "-"}, {"balance", 0}}; }
  static nlohmann::json member_ref(std::int64_t id) {
    return {{"id", id}, {"name", ""}, {"mobile", "-"}};
  }

  // The server's own database, read beside it.
  std::unique_ptr<soci::session> database() {
    if (server_.postgres()) {
      // The user is read from after the scheme up to '@', the host up to the next ':', the port up
      // to the next '/', and the rest is the database name.
      const auto& url = server_.db_url();
      const auto at = url.find('@');
      const auto colon = url.find(':', at);
      const auto slash = url.find('/', colon);
      const std::string keywords =
          "user=" + url.substr(13, at - 13) + " host=" + url.substr(at + 1, colon - at - 1) +
          " port=" + url.substr(colon + 1, slash - colon - 1) + " dbname=" + url.substr(slash + 1);
      return std::make_unique<soci::session>(*soci::factory_postgresql(), keywords);
    }
    // timeout=10 lets a read wait on a lock the server holds instead of failing at once.
    return std::make_unique<soci::session>(
        *soci::factory_sqlite3(),
        "db=" + (server_.data_dir() / "korva.db").string() + " timeout=10");
  }

  // One number from the database (`query` is the test's own text, never outside input).
  long long scalar(const std::string& query) {
    // Each call opens a new session, so every figure is read fresh.
    const auto sql = database();
    long long value = 0;
    soci::indicator ind = soci::i_ok;
    *sql << query, soci::into(value, ind);
    // A NULL result, such as a SUM over no rows, reads as 0.
    return ind == soci::i_null ? 0 : value;
  }

  long long count(const std::string& table) { return scalar("SELECT COUNT(*) FROM " + table); }

  // Every table a submission writes, counted.
  std::vector<long long> written() {
    std::vector<long long> out;
    // The order is fixed, so two snapshots compare as whole vectors to show whether a request
    // wrote anything.
    for (const char* table :
         {"orders", "order_lines", "stock_movements", "stock_documents", "product_sales_movements",
          "member_balance_movements", "member_points_movements", "member_total_movements",
          "commission_records", "deal_idempotency"}) {
      out.push_back(count(table));
    }
    return out;
  }

  // Σ movements equals each figure, for every member and item.
  void expect_ledgers_conserve() {
    // Each check counts the rows that break its rule, so 0 means all hold. COALESCE makes a member
    // with no movements need a balance of exactly 0.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM members m WHERE m.balance_cents <> (SELECT "
                     "COALESCE(SUM(amount_cents), 0) FROM member_balance_movements b WHERE "
                     "b.member_id = m.id)"),
              0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM members m WHERE m.integral <> (SELECT "
                     "COALESCE(SUM(amount), 0) FROM member_points_movements p WHERE "
                     "p.member_id = m.id)"),
              0);
    // A movement whose direction is 'in' adds its quantity. Any other direction subtracts it.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM products p WHERE p.stock <> (SELECT "
                     "COALESCE(SUM(CASE WHEN s.direction = 'in' THEN s.quantity ELSE -s.quantity "
                     "END), 0) FROM stock_movements s WHERE s.product_id = p.id)"),
              0);
    // No member may end with a negative balance or points.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM members WHERE balance_cents < 0 OR integral < 0"), 0);
  }

  std::string admin_;
};

}  // namespace korva::apitest
