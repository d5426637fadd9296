// Stock documents and the journal over HTTP on SQLite and PostgreSQL: every kind in and out,
// the journal summing to each product's stock after every document, the moving average cost,
// the refusals, two outbound documents racing for the last units, other stores' ids and the
// permission keys.
#include <atomic>
#include <cctype>
#include <map>
#include <optional>
#include <thread>
#include <vector>

#include "harness.hpp"

namespace korva::apitest {
namespace {

// Fixture helpers post through the harness with a login token and read back the envelope's code,
// msg and data; every check below reads stock only through the API.
class StockApi : public ApiTest {
 protected:
  // Four server threads, as many as the tills racing in the outbound test.
  std::vector<std::string> server_args() const override { return {"--threads", "4"}; }

  // Creates a product through the product form and answers its id, or 0 when the answer has no
  // data object. The tests use type 2 for the service that documents refuse. A nonzero stock shows
  // in the journal as an initial-stock inbound document.
  long long product(const std::string& token, const std::string& name, long long stock = 0,
                    int type = 1, const std::string& cost = "0") {
    const auto answer = post("/api/store/product/form",
                             {{"type", type},
                              {"name", name},
                              {"price", "10"},
                              {"cost_price", cost},
                              {"stock", stock},
                              {"stock_warn", 5}},
                             token);
    EXPECT_EQ(answer["code"], 0) << answer.dump();
    return answer["data"].is_object() ? answer["data"].value("id", 0LL) : 0;
  }

  // Builds a document body with a fixed date and a made-up operator name, which the server
  // replaces by the caller; each line is product id, quantity and a price string in yuan.
  nlohmann::json document(const std::string& sub_type,
                          const std::vector<std::tuple<long long, long long, std::string>>& lines,
                          const std::string& remark = "") {
    nlohmann::json products = nlohmann::json::array();
    for (const auto& [id, quantity, price] : lines) {
      products.push_back({{"product_id", id}, {"quantity", quantity}, {"price", price}});
    }
    return {{"sub_type", sub_type},
            {"date", "2026-12-17 09:30:00"},
            {"operator", "随便写的名字"},
            {"remark", remark},
            {"products", products}};
  }

  // Posts a document; answers the envelope.
  nlohmann::json post_document(bool inbound, const nlohmann::json& body, const std::string& token) {
    // inbound only chooses the route; the body's kind must still suit that direction or the server
    // answers 400.
    return post(inbound ? "/api/store/stock/inbound" : "/api/store/stock/outbound", body, token);
  }

  // Only the data part is kept; the tests compare its stock and cost_price.
  nlohmann::json product_detail(long long id, const std::string& token) {
    return post("/api/store/product/detail", {{"id", id}}, token)["data"];
  }

  // Every movement of a product, newest first, read page by page.
  std::vector<nlohmann::json> journal(long long id, const std::string& token,
                                      const std::string& type = "") {
    // Pages of 7 make even small journals span pages. Reading stops at the first short page, so 14
    // movements read as 7, 7 and then an empty third page. The total answered then must equal the
    // rows gathered.
    std::vector<nlohmann::json> out;
    for (int page = 1;; ++page) {
      const auto answer =
          post("/api/store/stock/history",
               {{"product_id", id}, {"type", type}, {"page", page}, {"pageSize", 7}}, token);
      EXPECT_EQ(answer["code"], 0) << answer.dump();
      for (const auto& row : answer["data"]["list"]) out.push_back(row);
      if (answer["data"]["list"].size() < 7) {
        EXPECT_EQ(answer["data"]["total"], out.size());
        break;
      }
    }
    return out;
  }

  // The ledger invariant: the journal sums to the stock, each movement's stock_after is the
  // running sum, and the newest one is the product's stock.
  void expect_ledger_holds(long long id, const std::string& token) {
    const auto rows = journal(id, token);
    long long running = 0;
    // Walks oldest first, the reverse of the journal's order: with an initial 3 in and a purchase
    // of 10, stock_after must read 3 and then 13.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
      const long long quantity = (*it)["quantity"];
      // Each quantity must be positive; transaction_type alone gives the sign.
      EXPECT_GT(quantity, 0);
      running += (*it)["transaction_type"] == "in" ? quantity : -quantity;
      EXPECT_EQ((*it)["stock_after"], running) << it->dump();
    }
    EXPECT_EQ(product_detail(id, token)["stock"], running) << "product " << id;
    // The in and out filters must split the journal with nothing lost or counted twice.
    EXPECT_EQ(journal(id, token, "in").size() + journal(id, token, "out").size(), rows.size());
  }
};

// Soap starts at 3 and comb at 0. After purchase, overflow, other in, damage and other out, soap
// runs 13, 15, 16, 11, 0 and comb runs 4, 5, 6, 4, 0.
TEST_F(StockApi, EveryKindInAndOutKeepsTheJournalEqualToTheStock) {
  const auto admin = login_as_admin();
  const auto soap = product(admin, "香皂", 3);
  const auto comb = product(admin, "梳子");
  expect_ledger_holds(soap, admin);

  struct Step {
    bool inbound;
    std::string sub_type;
    std::string name;
    long long soap_qty, comb_qty;
  };
  const std::vector<Step> steps = {
      {true, "purchase", "采购入库", 10, 4},   {true, "overflow", "库存报溢", 2, 1},
      {true, "other_in", "其他入库", 1, 1},    {false, "damage", "报损出库", 5, 2},
      {false, "other_out", "其他出库", 11, 4},
  };
  long long soap_stock = 3;
  long long comb_stock = 0;
  for (const auto& s : steps) {
    const auto answer = post_document(
        s.inbound,
        document(s.sub_type, {{soap, s.soap_qty, "1.50"}, {comb, s.comb_qty, "2"}}, "备注"), admin);
    ASSERT_EQ(answer["code"], 0) << s.sub_type << " " << answer.dump();
    soap_stock += s.inbound ? s.soap_qty : -s.soap_qty;
    comb_stock += s.inbound ? s.comb_qty : -s.comb_qty;
    EXPECT_EQ(product_detail(soap, admin)["stock"], soap_stock) << s.sub_type;
    EXPECT_EQ(product_detail(comb, admin)["stock"], comb_stock) << s.sub_type;
    expect_ledger_holds(soap, admin);
    expect_ledger_holds(comb, admin);

    const std::string order_no = answer["data"]["order_no"];
    // The number opens with RK for inbound or CK for outbound, then the eight digits of the
    // document's date.
    EXPECT_EQ(order_no.substr(0, 10), std::string(s.inbound ? "RK" : "CK") + "20261217");
    const auto doc = post("/api/store/stock/detail", {{"id", answer["data"]["id"]}}, admin);
    ASSERT_EQ(doc["code"], 0) << doc.dump();
    EXPECT_EQ(doc["data"]["order_no"], order_no);
    EXPECT_EQ(doc["data"]["sub_type"], s.sub_type);
    EXPECT_EQ(doc["data"]["sub_type_text"], s.name);
    EXPECT_EQ(doc["data"]["type"], s.inbound ? "in" : "out");
    EXPECT_EQ(doc["data"]["date"], "2026-12-17 09:30:00");
    EXPECT_EQ(doc["data"]["operator"], "演示店长") << "the caller, not the body";
    EXPECT_EQ(doc["data"]["remark"], "备注");
    // Lines come back in the order they were sent: soap first, then comb.
    ASSERT_EQ(doc["data"]["products"].size(), 2u);
    EXPECT_EQ(doc["data"]["products"][0]["name"], "香皂");
    EXPECT_EQ(doc["data"]["products"][0]["quantity"], s.soap_qty);
    // Prices sent as the strings 1.50 and 2 come back as the numbers 1.5 and 2.
    EXPECT_EQ(doc["data"]["products"][0]["price"], 1.5);
    EXPECT_EQ(doc["data"]["products"][1]["price"], 2);
  }

  // The document lists by direction and by part of the number, newest first.
  const auto ins = post("/api/store/stock/list", {{"type", "in"}}, admin)["data"];
  EXPECT_EQ(ins["total"], 4);  // three documents and the soap's initial stock
  EXPECT_EQ(ins["list"][0]["sub_type"], "other_in");
  EXPECT_EQ(ins["list"][3]["sub_type_text"], "初始化库存入库");
  EXPECT_EQ(ins["page"], 1);
  EXPECT_EQ(ins["perPage"], 10);
  const auto outs =
      post("/api/store/stock/list", {{"type", "out"}, {"pageSize", 1}}, admin)["data"];
  // Two outbound documents, damage and other out; a page size of 1 still answers the full total.
  EXPECT_EQ(outs["total"], 2);
  ASSERT_EQ(outs["list"].size(), 1u);
  const std::string number = outs["list"][0]["order_no"];
  // Searching by the last four characters of one outbound number must find just that document.
  const auto found =
      post("/api/store/stock/list", {{"keyword", number.substr(number.size() - 4)}}, admin)["data"];
  ASSERT_EQ(found["total"], 1) << found.dump();
  EXPECT_EQ(found["list"][0]["order_no"], number);
  // A percent sign is matched literally, not as a wildcard, so it finds no document.
  EXPECT_EQ(post("/api/store/stock/list", {{"keyword", "%"}}, admin)["data"]["total"], 0);

  // The whole journal, and by words: the comb's movements carry its name.
  const auto all = post("/api/store/stock/history", {}, admin)["data"];
  // Eleven movements: soap's initial stock and five documents, and comb's five; comb started at
  // zero and so has no initial movement.
  EXPECT_EQ(all["total"], 11);
  const auto by_words =
      post("/api/store/stock/history", {{"words", "梳"}, {"type", "out"}}, admin)["data"];
  // Comb's two outbound movements, newest first, so the first is the other out of 4 that left it
  // at 0.
  ASSERT_EQ(by_words["total"], 2) << by_words.dump();
  EXPECT_EQ(by_words["list"][0]["product"]["name"], "梳子");
  EXPECT_EQ(by_words["list"][0]["transaction"]["sub_type_text"], "其他出库");
  EXPECT_EQ(by_words["list"][0]["transaction"]["operator"], "演示店长");
  EXPECT_EQ(by_words["list"][0]["quantity"], 4);
  EXPECT_EQ(by_words["list"][0]["stock_after"], 0);
  EXPECT_EQ(post("/api/store/stock/history", {{"words", "没有的"}}, admin)["data"]["total"], 0);
}

// The journal's totals by words and direction equal the movements they stand for: the whole
// journal read page by page and filtered here by each product's current name and barcode
// (live products only; a deleted one stays in the journal without words), after more
// movements, a rename and a deletion.
TEST_F(StockApi, JournalTotalsEqualTheMovementsTheyCount) {
  // Names and barcodes mix Chinese, ASCII letters in both cases, a percent sign and a hyphen, so
  // the searches below reach each of them.
  const auto admin = login_as_admin();
  const auto item = [&](const std::string& name, const std::string& bar_code, long long stock) {
    const auto answer = post(
        "/api/store/product/form",
        {{"type", 1}, {"name", name}, {"bar_code", bar_code}, {"price", "10"}, {"stock", stock}},
        admin);
    EXPECT_EQ(answer["code"], 0) << answer.dump();
    return answer["data"].value("id", 0LL);
  };
  const auto shampoo = item("洗发水 500ml", "6901234567890", 5);
  const auto lotion = item("洗发护理液", "", 0);
  const auto milk = item("MLK 牛奶", "ML-2", 3);
  const auto soap = item("香皂 100%", "690555", 0);
  const auto towel = item("毛巾", "", 2);
  // Posts one purchase or damage document with one line per id, all of the same quantity, at price
  // 1.
  const auto move = [&](bool inbound, const std::vector<long long>& ids, long long quantity) {
    std::vector<std::tuple<long long, long long, std::string>> lines;
    for (const auto id : ids) lines.emplace_back(id, quantity, "1");
    const auto answer =
        post_document(inbound, document(inbound ? "purchase" : "damage", lines), admin);
    ASSERT_EQ(answer["code"], 0) << answer.dump();
  };

  // Lowercases ASCII bytes only; the bytes of Chinese characters pass unchanged, so ML and ml must
  // expect the same counts.
  const auto fold = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  };
  const auto check = [&](const std::string& when) {
    // The whole journal, page by page: its rows are the truth the totals are held to.
    std::vector<std::pair<long long, std::string>> moves;  // product, direction
    // The whole journal's total must equal the rows read, in pages of 50 until a short one.
    long long whole_total = -1;
    for (int page = 1;; ++page) {
      const auto data =
          post("/api/store/stock/history", {{"page", page}, {"pageSize", 50}}, admin)["data"];
      whole_total = data["total"];
      for (const auto& row : data["list"])
        moves.emplace_back(row["product_id"], row["transaction_type"]);
      if (data["list"].size() < 50) break;
    }
    EXPECT_EQ(whole_total, static_cast<long long>(moves.size())) << when;
    // What each product of the journal is now: its name and barcode, or gone.
    std::map<long long, std::optional<std::pair<std::string, std::string>>> products;
    for (const auto& [id, direction] : moves) {
      if (products.contains(id)) continue;
      const auto answer = post("/api/store/product/detail", {{"id", id}}, admin);
      products[id] = answer["code"] == 0
                         ? std::optional(std::pair(fold(answer["data"]["name"]),
                                                   fold(answer["data"]["bar_code"])))
                         : std::nullopt;
    }
    const std::vector<std::string> searches = {
        "洗",   "洗发", "洗发水", "洗发水 5", "ml",       "ML", "m",      "690", "6901234567890",
        "100%", "%",    "护发素", "毛巾",     "不存在的", "-2", "mlk 牛",
    };
    for (const auto& words : searches) {
      for (const std::string direction : {"", "in", "out"}) {
        // A movement counts when its product still exists, its direction fits the filter, and the
        // folded words occur in the folded current name or barcode.
        long long expected = 0;
        for (const auto& [id, moved] : moves) {
          const auto& now = products[id];
          if (!now || (!direction.empty() && moved != direction)) continue;
          const auto folded = fold(words);
          if (now->first.find(folded) != std::string::npos ||
              now->second.find(folded) != std::string::npos)
            ++expected;
        }
        // Page sizes 1 and 1000 must answer the same total; at 1000 every matching movement also
        // fits on one page, so the list length is checked too.
        for (const int page_size : {1, 1000}) {
          const auto data =
              post("/api/store/stock/history",
                   {{"words", words}, {"type", direction}, {"pageSize", page_size}}, admin)["data"];
          EXPECT_EQ(data["total"], expected) << when << ": '" << words << "' " << direction;
          if (page_size == 1000) {
            EXPECT_EQ(static_cast<long long>(data["list"].size()), expected) << words;
          }
        }
      }
    }
  };

  // Each step changes what the searches should find: documents add movements, the rename moves all
  // of the shampoo's rows, even older ones, to searches of its new name, and the deletion drops
  // milk's rows from every search.
  check("created");
  move(true, {shampoo, lotion, milk, soap}, 4);
  move(false, {shampoo, milk}, 2);
  move(true, {towel}, 1);
  check("after documents");
  // The rename resends the barcode, price and current stock; only the name differs.
  const auto renamed = post("/api/store/product/form",
                            {{"id", shampoo},
                             {"type", 1},
                             {"name", "护发素"},
                             {"bar_code", "6901234567890"},
                             {"price", "10"},
                             {"stock", product_detail(shampoo, admin)["stock"]}},
                            admin);
  ASSERT_EQ(renamed["code"], 0) << renamed.dump();
  move(false, {shampoo}, 1);
  check("after a rename");
  // After the deletion, milk's movements stay in the whole journal, but no search finds them.
  ASSERT_EQ(post("/api/store/product/destroy", {{"id", milk}}, admin)["code"], 0);
  move(true, {lotion, soap}, 2);
  check("after a deletion");
}

// Each case starts a fresh product with its own stock and cost, posts its documents in order, then
// compares cost_price. Costs average in cents, rounded half up: 1 at 10.00 and 2 at 10.01 give
// 3002 ÷ 3 = 1000.67, so 10.01; 2 at 10.00 and 1 at 10.01 give 3001 ÷ 3, so 10.00.
TEST_F(StockApi, InboundLinesAverageTheCostOnceToTheCent) {
  const auto admin = login_as_admin();
  struct Case {
    std::string what;
    long long initial_stock;
    std::string initial_cost;
    // Documents in order: inbound (true) or outbound, lines of (quantity, price).
    std::vector<std::pair<bool, std::vector<std::pair<long long, std::string>>>> documents;
    double cost;  // expected cost_price after them
  };
  // Free goods: 3 at 3.33 and 1 at 0 give 999 ÷ 4 = 249.75 cents, so 2.50. Two lines of one
  // product apply one after the other: the first at 1 on zero stock takes its price, then 1 at 2
  // averages to 1.50. Damage of 5 leaves 5 at 10, and 5 more at 20 average to 15.
  const std::vector<Case> cases = {
      {"zero stock takes the price", 0, "9.99", {{true, {{5, "12.34"}}}}, 12.34},
      {"even", 10, "10", {{true, {{10, "20"}}}}, 15},
      {"odd cents round up", 1, "10", {{true, {{2, "10.01"}}}}, 10.01},
      {"odd cents round down", 2, "10", {{true, {{1, "10.01"}}}}, 10},
      {"half a cent rounds up", 1, "0.01", {{true, {{1, "0.02"}}}}, 0.02},
      {"two lines of one product, one after the other",
       0,
       "0",
       {{true, {{1, "1"}, {1, "2"}}}},
       1.5},
      {"outbound keeps the cost", 10, "10", {{false, {{5, "99"}}}, {true, {{5, "20"}}}}, 15},
      {"free goods pull the average down", 3, "3.33", {{true, {{1, "0"}}}}, 2.5},
  };
  int n = 0;
  for (const auto& c : cases) {
    // The counter in the name gives every case its own product.
    const auto id =
        product(admin, "成本" + std::to_string(++n), c.initial_stock, 1, c.initial_cost);
    for (const auto& [inbound, lines] : c.documents) {
      std::vector<std::tuple<long long, long long, std::string>> body;
      for (const auto& [q, price] : lines) body.emplace_back(id, q, price);
      const auto answer =
          post_document(inbound, document(inbound ? "purchase" : "damage", body), admin);
      ASSERT_EQ(answer["code"], 0) << c.what << answer.dump();
    }
    EXPECT_EQ(product_detail(id, admin)["cost_price"], c.cost) << c.what;
    expect_ledger_holds(id, admin);
  }
}

// Every bad document must be refused with the expected code and leave no document and no stock
// change behind: 422 for a service or a shortfall, 404 for a product the store cannot see, and 400
// for malformed input.
TEST_F(StockApi, RefusesBadDocumentsWholly) {
  const auto admin = login_as_admin();
  const auto soap = product(admin, "香皂", 2);
  const auto comb = product(admin, "梳子", 9);
  // Type 2 makes the haircut a service, which documents refuse as not kept in stock.
  const auto haircut = product(admin, "剪发", 0, 2);
  const auto gone = product(admin, "停售", 1);
  // Deleted before use, so its line must answer 404 like a missing product.
  ASSERT_EQ(post("/api/store/product/destroy", {{"id", gone}}, admin)["code"], 0);
  const auto outsider = register_store("别家的店", "13912340018", "outsider-1");
  // The other store's product: a line naming it answers 404, and its stock must stay 50.
  const auto theirs = product(outsider, "别家的货", 50);

  // Replaces the lines of a base body, since the base documents are built with none.
  auto with_lines = [&](nlohmann::json body, const nlohmann::json& products) {
    body["products"] = products;
    return body;
  };
  const auto base_in = document("purchase", {});
  const auto base_out = document("damage", {});
  struct Case {
    std::string what;
    bool inbound;
    nlohmann::json body;
    int code;
    std::string message;  // "" to skip
  };
  const std::vector<Case> cases = {
      {"a service", true,
       with_lines(base_in, {{{"product_id", haircut}, {"quantity", 1}, {"price", "1"}}}), 422,
       "服务项目不记库存：剪发"},
      {"another store's product", true,
       with_lines(base_in, {{{"product_id", theirs}, {"quantity", 1}, {"price", "1"}}}), 404,
       "商品不存在"},
      {"a deleted product", true,
       with_lines(base_in, {{{"product_id", gone}, {"quantity", 1}, {"price", "1"}}}), 404,
       "商品不存在"},
      {"zero quantity", true,
       with_lines(base_in, {{{"product_id", soap}, {"quantity", 0}, {"price", "1"}}}), 400, ""},
      {"negative quantity", false,
       with_lines(base_out, {{{"product_id", soap}, {"quantity", -1}, {"price", "1"}}}), 400, ""},
      {"fractional quantity", true,
       with_lines(base_in, {{{"product_id", soap}, {"quantity", 1.5}, {"price", "1"}}}), 400, ""},
      {"negative price", true,
       with_lines(base_in, {{{"product_id", soap}, {"quantity", 1}, {"price", "-1"}}}), 400, ""},
      {"three decimals", true,
       with_lines(base_in, {{{"product_id", soap}, {"quantity", 1}, {"price", "1.001"}}}), 400, ""},
      {"no price", true, with_lines(base_in, {{{"product_id", soap}, {"quantity", 1}}}), 400,
       "入库单价不能为空"},
      {"no lines", true, base_in, 400, "请添加至少一个产品"},
      {"an outbound kind inbound", true,
       with_lines(document("damage", {}),
                  {{{"product_id", soap}, {"quantity", 1}, {"price", "1"}}}),
       400, "入库方式不正确"},
      {"a kind of the sales", false,
       with_lines(document("consume_store", {}),
                  {{{"product_id", soap}, {"quantity", 1}, {"price", "1"}}}),
       400, "出库方式不正确"},
      {"the product form's kind", true,
       with_lines(document("init", {}), {{{"product_id", soap}, {"quantity", 1}, {"price", "1"}}}),
       400, "入库方式不正确"},
      {"a remark over 50 characters", true,
       with_lines(document("purchase", {}, std::string(51, 'x')),
                  {{{"product_id", soap}, {"quantity", 1}, {"price", "1"}}}),
       400, ""},
      {"a bad date", true,
       [&] {
         auto b = with_lines(base_in, {{{"product_id", soap}, {"quantity", 1}, {"price", "1"}}});
         b["date"] = "2026-13-40 25:00:00";
         return b;
       }(),
       400, "时间格式不正确"},
      // The comb's line would pass; the soap's takes the document below zero: nothing moves.
      {"below zero", false,
       with_lines(base_out, {{{"product_id", comb}, {"quantity", 1}, {"price", "1"}},
                             {{"product_id", soap}, {"quantity", 3}, {"price", "1"}}}),
       422, "库存不足：香皂 当前库存 2"},
  };
  // The document total before the cases; refused documents must leave it unchanged.
  const auto documents_before = post("/api/store/stock/list", {}, admin)["data"]["total"];
  for (const auto& c : cases) {
    const auto answer = post_document(c.inbound, c.body, admin);
    EXPECT_EQ(answer["code"], c.code) << c.what << " " << answer.dump();
    if (!c.message.empty()) {
      EXPECT_EQ(answer["msg"], c.message) << c.what;
    }
  }
  EXPECT_EQ(post("/api/store/stock/list", {}, admin)["data"]["total"], documents_before);
  EXPECT_EQ(product_detail(soap, admin)["stock"], 2);
  EXPECT_EQ(product_detail(comb, admin)["stock"], 9);
  EXPECT_EQ(product_detail(theirs, outsider)["stock"], 50);
  expect_ledger_holds(soap, admin);
  expect_ledger_holds(comb, admin);

  // Taking the last units exactly is allowed.
  EXPECT_EQ(post_document(false, document("other_out", {{soap, 2, "0"}}), admin)["code"], 0);
  // The zero floor allows reaching exactly zero: 2 taken from 2.
  EXPECT_EQ(product_detail(soap, admin)["stock"], 0);
}

// Each round adds 3, then four tills ask at once for all but one unit. The first round has 3 and
// asks 2; later rounds find the 1 left over plus 3 and ask 3. Asking more than half the stock lets
// at most one till win, and the losers must get 422, not some other error.
TEST_F(StockApi, TwoOutboundDocumentsRaceForTheLastUnits) {
  const auto admin = login_as_admin();
  const auto soap = product(admin, "香皂", 0);
  for (int round = 0; round < 5; ++round) {
    ASSERT_EQ(post_document(true, document("purchase", {{soap, 3, "1"}}), admin)["code"], 0);
    const auto stock_before = product_detail(soap, admin)["stock"].get<long long>();
    // Four tills each take all but one of the units: only one of them can.
    constexpr int kTills = 4;
    std::atomic<int> won{0};
    std::atomic<int> refused{0};
    std::atomic<int> other{0};
    std::vector<std::thread> tills;
    // With 2 units, asking 1 would let two tills win; asking 2 keeps it to one.
    const auto body = document("damage", {{soap, stock_before > 2 ? stock_before - 1 : 2, "1"}});
    for (int i = 0; i < kTills; ++i) {
      tills.emplace_back([&] {
        // Each till opens its own client, so the four requests travel separately.
        HttpClient client(http().base());
        const auto answer = client.post_json("/api/store/stock/outbound", body, admin).json();
        if (answer["code"] == 0) {
          ++won;
        } else if (answer["code"] == 422) {
          ++refused;
        } else {
          ++other;
        }
      });
    }
    for (auto& t : tills) t.join();
    EXPECT_EQ(won, 1) << "round " << round;
    EXPECT_EQ(refused, kTills - 1);
    EXPECT_EQ(other, 0);
    // Whatever order the requests ran in, the stock must not drop below zero, and the journal must
    // still match it.
    const auto stock = product_detail(soap, admin)["stock"].get<long long>();
    EXPECT_GE(stock, 0);
    expect_ledger_holds(soap, admin);
  }
}

// Another store sees none of this store's documents, journal or products, and may not move its
// stock. Each stock key then opens just its own screens, and the sales switch belongs to one
// store.
TEST_F(StockApi, OtherStoresAndPermissionKeys) {
  const auto admin = login_as_admin();
  const auto soap = product(admin, "香皂", 4);
  const auto posted = post_document(true, document("purchase", {{soap, 1, "1"}}), admin);
  ASSERT_EQ(posted["code"], 0);
  const auto document_id = posted["data"]["id"];

  const auto outsider = register_store("别家的店", "13912340019", "outsider-1");
  EXPECT_EQ(post("/api/store/stock/detail", {{"id", document_id}}, outsider)["code"], 404);
  EXPECT_EQ(post("/api/store/stock/list", {}, outsider)["data"]["total"], 0);
  // Filtering the journal by another store's product id finds nothing rather than an error.
  const auto theirs = post("/api/store/stock/history", {{"product_id", soap}}, outsider)["data"];
  EXPECT_EQ(theirs["total"], 0);
  EXPECT_TRUE(theirs["list"].empty());
  EXPECT_EQ(post("/api/store/stock/history", {{"words", "香皂"}}, outsider)["data"]["total"], 0);
  EXPECT_EQ(post_document(false, document("damage", {{soap, 1, "1"}}), outsider)["code"], 404);
  // 4 initial plus the purchase of 1: the outsider's damage changed nothing.
  EXPECT_EQ(product_detail(soap, admin)["stock"], 5);

  // Keys: reading needs any stock key, each document direction its own.
  auto staff_with = [&](const std::string& mobile, const std::vector<std::string>& keys) {
    const auto made = post("/api/store/staff/form",
                           {{"name", "员工" + mobile.substr(7)},
                            {"mobile", mobile},
                            {"password", "staff-pass-1"},
                            {"status", 1},
                            {"permissions", keys}},
                           admin);
    EXPECT_EQ(made["code"], 0) << made.dump();
    return login(mobile, "staff-pass-1");
  };
  struct Who {
    std::string token;
    bool read, in, out;
  };
  // The cashier holds no stock key; stock:query only reads; stock:in also posts inbound and
  // changes the sales switch; stock:out also posts outbound.
  const std::vector<Who> people = {
      {login_as_cashier(), false, false, false},
      {staff_with("13700000021", {"stock:query"}), true, false, false},
      {staff_with("13700000022", {"stock:in"}), true, true, false},
      {staff_with("13700000023", {"stock:out"}), true, false, true},
  };
  // The posts that succeed cancel out, 1 in and 1 out, so the soap ends where it was for the final
  // ledger check.
  for (const auto& who : people) {
    const auto expect = [](bool allowed) { return allowed ? 0 : 403; };
    EXPECT_EQ(post("/api/store/stock/list", {}, who.token)["code"], expect(who.read));
    EXPECT_EQ(post("/api/store/stock/detail", {{"id", document_id}}, who.token)["code"],
              expect(who.read));
    EXPECT_EQ(post("/api/store/stock/history", {}, who.token)["code"], expect(who.read));
    EXPECT_EQ(post_document(true, document("purchase", {{soap, 1, "1"}}), who.token)["code"],
              expect(who.in));
    EXPECT_EQ(post_document(false, document("damage", {{soap, 1, "1"}}), who.token)["code"],
              expect(who.out));
    EXPECT_EQ(post("/api/store/setting/stock/detail", {}, who.token)["code"], expect(who.read));
    EXPECT_EQ(post("/api/store/setting/stock/form", {{"sell_below_zero", 0}}, who.token)["code"],
              expect(who.in));
  }
  // The sales rule is a switch, kept per store.
  for (const nlohmann::json& bad : {nlohmann::json(2), nlohmann::json("yes")}) {
    EXPECT_EQ(post("/api/store/setting/stock/form", {{"sell_below_zero", bad}}, admin)["code"],
              400);
  }
  ASSERT_EQ(post("/api/store/setting/stock/form", {{"sell_below_zero", true}}, admin)["code"], 0);
  // Stored as true, the detail answers 1; the other store still reads 0.
  EXPECT_EQ(post("/api/store/setting/stock/detail", {}, admin)["data"]["sell_below_zero"], 1);
  EXPECT_EQ(post("/api/store/setting/stock/detail", {}, outsider)["data"]["sell_below_zero"], 0);
  expect_ledger_holds(soap, admin);
}

}  // namespace
}  // namespace korva::apitest
