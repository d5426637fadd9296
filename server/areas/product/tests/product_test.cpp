// The catalogue's handlers on a real database without sockets: the form's rules, the stock
// ledger behind it, the list filters and the words search, categories, units, rights and stores.
#include <algorithm>
#include <map>
#include <random>

#include "core/fields.hpp"
#include "core/trusted_scopes.hpp"
#include "handler_fixture.hpp"
#include "ledger/stock_ledger.hpp"

namespace korva::server::testing {
namespace {

using ledger::MovementRow;

// Fixture on the shared handler base: each case starts with a fresh brand whose owner account
// makes every call unless a case passes another token.
class ProductTest : public HandlerFixture {
 protected:
  // owner_ keeps the seeded owner's token, store id and brand id, which the helpers below use for
  // calls and for reading the ledger.
  void SetUp() override {
    HandlerFixture::SetUp();
    owner_ = seed_brand("总店", "13900000001");
  }

  // Posts the product form, expects code 0, and returns the new or edited id; when data is not an
  // object it returns 0, so a caller's ASSERT_GT on the id stops the case.
  std::int64_t save(const nlohmann::json& form, const std::string& token = {}) {
    const auto answer = post("/api/store/product/form", form, token.empty() ? owner_.token : token);
    EXPECT_EQ(code_of(answer), 0) << answer.dump() << " for " << form.dump();
    return answer["data"].is_object() ? answer["data"].value("id", std::int64_t{0}) : 0;
  }

  nlohmann::json detail(std::int64_t id) {
    const auto answer = post("/api/store/product/detail", {{"id", id}}, owner_.token);
    EXPECT_EQ(code_of(answer), 0) << answer.dump();
    return answer["data"];
  }

  // pageSize defaults to 1000, the largest size the list accepts (1001 is refused below), so every
  // row of these small stores fits on one page.
  nlohmann::json list(nlohmann::json filter) {
    if (!filter.contains("pageSize")) filter["pageSize"] = 1000;
    const auto answer = post("/api/store/product/list", filter, owner_.token);
    EXPECT_EQ(code_of(answer), 0) << answer.dump();
    return answer["data"];
  }

  // Keeps the ids in the order the list returns them; the cases below expect newest first.
  std::vector<std::int64_t> ids(nlohmann::json filter) {
    std::vector<std::int64_t> out;
    const auto page = list(std::move(filter));
    for (const auto& row : page["list"]) out.push_back(row["id"]);
    return out;
  }

  // Reads the ledger directly through a store scope built from the owner's ids rather than through
  // a handler, so it still sees rows after the product is deleted; the cases expect the newest
  // movement first.
  std::vector<MovementRow> movements(std::int64_t product_id) {
    soci::session sql(db_->pool());
    return ledger::product_movements(sql, TrustedScopes::store(owner_.store_id, owner_.brand_id),
                                     product_id);
  }

  std::int64_t category(const std::string& name, std::int64_t sort = 0) {
    const auto answer =
        post("/api/store/product/category/form", {{"name", name}, {"sort", sort}}, owner_.token);
    EXPECT_EQ(code_of(answer), 0) << answer.dump();
    return answer["data"]["id"];
  }

  Seeded owner_;
};

TEST_F(ProductTest, TheFormSavesTheWholeRecord) {
  const auto washing = category("洗护");
  const nlohmann::json form = {{"type", 1},
                               {"name", "洗发水"},
                               {"bar_code", "6901234567890"},
                               {"category_id", washing},
                               {"subtitle", "500ml"},
                               {"images", {"https://cdn.example/a.png", "/uploads/1/202506/b.png"}},
                               {"unit", "瓶"},
                               {"price", "12.50"},
                               {"member_price", 10},
                               {"cost_price", 6.3},
                               {"original_price", "15"},
                               {"remark", "第一行\n第二行"},
                               {"content", "<p>说明</p>"},
                               {"stock", 8},
                               {"online", 1},
                               {"integral_switch", true},
                               {"integral", 300}};
  const auto id = save(form);
  ASSERT_GT(id, 0);
  const auto saved = detail(id);
  // These keys must come back exactly as sent, including the image array and the multi-line
  // remark.
  for (const auto* key : {"type", "name", "bar_code", "category_id", "subtitle", "images", "unit",
                          "remark", "content", "stock", "online", "integral"}) {
    EXPECT_EQ(saved[key], form[key]) << key;
  }
  // Money is accepted as a string, an integer or a decimal and always comes back as a number in
  // yuan: "12.50" becomes 12.5 and "15" becomes 15.
  EXPECT_EQ(saved["price"], 12.5);
  EXPECT_EQ(saved["member_price"], 10);
  EXPECT_EQ(saved["cost_price"], 6.3);
  EXPECT_EQ(saved["original_price"], 15);
  // A boolean true for the switch is stored and returned as 1.
  EXPECT_EQ(saved["integral_switch"], 1);
  // The detail joins the category's id and name onto the item.
  EXPECT_EQ(saved["category"], nlohmann::json({{"id", washing}, {"name", "洗护"}}));
  // The cover is the first image and the description is the subtitle, both derived rather than
  // sent.
  EXPECT_EQ(saved["cover"], "https://cdn.example/a.png");
  EXPECT_EQ(saved["description"], "500ml");
  EXPECT_EQ(saved["sales_count"], 0);
  EXPECT_EQ(saved["stock_warn"], 0);

  // The interface leaves out every empty key; each of them is cleared, not kept.
  save({{"id", id}, {"type", 1}, {"name", "洗发水"}});
  // Saved again with only type and name, so every other field must fall back to its empty value.
  const auto cleared = detail(id);
  EXPECT_EQ(cleared["bar_code"], "");
  EXPECT_EQ(cleared["category_id"], nullptr);
  EXPECT_EQ(cleared["category"], nullptr);
  EXPECT_EQ(cleared["images"], nlohmann::json::array());
  EXPECT_EQ(cleared["cover"], "");
  for (const auto* key : {"price", "member_price", "cost_price", "original_price", "online",
                          "integral_switch", "integral", "stock"}) {
    EXPECT_EQ(cleared[key], 0) << key;
  }
  for (const auto* key : {"subtitle", "unit", "remark", "content"})
    EXPECT_EQ(cleared[key], "") << key;
  // Ids and figures the form does not own are never taken from it.
  save({{"id", id},
        {"type", 1},
        {"name", "洗发水"},
        {"sales_count", 99},
        {"stock_warn", 5},
        {"store_id", 999}});
  // The save with sales_count, stock_warn and store_id still succeeded, and the item stays
  // readable through the owner's token, so none of the three was taken.
  EXPECT_EQ(detail(id)["sales_count"], 0);
  EXPECT_EQ(detail(id)["stock_warn"], 0);
}

TEST_F(ProductTest, TheFormRefusesValuesOutsideItsRules) {
  // A second brand supplies a category the owner must not be able to use.
  const auto other = seed_brand("别店", "13900000009");
  const auto foreign_category =
      post("/api/store/product/category/form", {{"name", "别家的"}}, other.token)["data"]["id"];
  const nlohmann::json base = {{"type", 1}, {"name", "洗发水"}};
  const struct {
    nlohmann::json change;
    int code;
    const char* message;
  } cases[] = {
      {{{"name", ""}}, 400, "产品名称不能为空"},
      {{{"name", "   "}}, 400, "产品名称不能为空"},
      {{{"name", std::string(31, 'x')}}, 400, "产品名称最多 30 个字符"},
      {{{"name", "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一"}},
       400,
       "产品名称最多 30 个字符"},
      {{{"bar_code", std::string(31, '1')}}, 400, "产品条码最多 30 个字符"},
      {{{"type", 3}}, 400, "类型应在 1 到 2 之间"},
      {{{"type", nullptr}}, 400, "类型不能为空"},
      {{{"price", -1}}, 400, "产品价格不能小于 0.00"},
      {{{"price", "1.234"}}, 400, "参数 price 应为金额（元，最多两位小数）"},
      {{{"member_price", "abc"}}, 400, "参数 member_price 应为金额（元，最多两位小数）"},
      {{{"cost_price", -0.01}}, 400, "成本价不能小于 0.00"},
      {{{"original_price", -5}}, 400, "划线价不能小于 0.00"},
      {{{"stock", -1}}, 400, "初始化库存不能小于 0"},
      {{{"stock", 1.5}}, 400, "参数 stock 应为整数"},
      {{{"integral", -1}}, 400, "积分价格应在 0 到 999999999 之间"},
      {{{"online", 2}}, 400, "参数 online 应为 0 或 1"},
      {{{"images", "a.png"}}, 400, "参数 images 应为数组"},
      {{{"images", {"javascript:alert(1)"}}}, 400, "产品图片应为 http(s) 图片地址"},
      {{{"images", {"//evil.example/x.png"}}}, 400, "产品图片应为 http(s) 图片地址"},
      {{{"category_id", 0}}, 400, "产品分类不能小于 1"},
      {{{"category_id", 99999}}, 404, "商品分类不存在"},
      {{{"category_id", foreign_category}}, 404, "商品分类不存在"},
      {{{"id", 99999}}, 404, "商品不存在"},
  };
  // Each case overlays its change on the valid base with update, so exactly one key is wrong per
  // call.
  for (const auto& c : cases) {
    auto body = base;
    body.update(c.change);
    const auto answer = post("/api/store/product/form", body, owner_.token);
    EXPECT_EQ(code_of(answer), c.code) << body.dump();
    EXPECT_EQ(answer["msg"], c.message) << body.dump();
  }
  EXPECT_EQ(list({})["total"], 0);  // nothing half-saved
}

TEST_F(ProductTest, StockChangesGoThroughTheLedger) {
  // A new physical item with stock 10 writes a single incoming init movement; the cost price
  // "6.30" becomes 630 cents on that row.
  const auto id = save({{"type", 1}, {"name", "洗发水"}, {"stock", 10}, {"cost_price", "6.30"}});
  auto ledger = movements(id);
  ASSERT_EQ(ledger.size(), 1u);
  EXPECT_EQ(ledger[0].direction, "in");
  EXPECT_EQ(ledger[0].sub_type, "init");
  EXPECT_EQ(ledger[0].quantity, 10);
  EXPECT_EQ(ledger[0].stock_after, 10);
  EXPECT_EQ(ledger[0].price_cents, 630);
  EXPECT_EQ(ledger[0].operator_name, "店长");
  EXPECT_EQ(ledger[0].occurred_at, now());
  // Document numbers are the fixed prefix followed by the document id zero-padded to six digits;
  // id 12, for example, ends in "000012".
  EXPECT_EQ(ledger[0].order_no,
            "RK20250615" + std::string(6 - std::to_string(ledger[0].document_id).size(), '0') +
                std::to_string(ledger[0].document_id));

  // The fixture clock moves a minute between saves, so the movements carry distinct times.
  advance(60);
  save({{"id", id}, {"type", 1}, {"name", "洗发水"}, {"stock", 4}, {"cost_price", "6.30"}});
  advance(60);
  save({{"id", id},
        {"type", 1},
        {"name", "洗发水"},
        {"stock", 4},
        {"cost_price", "6.30"}});  // unchanged: no movement
  advance(60);
  // Stock 4 to 7 gives an incoming other_in of 3; leaving cost_price out does not block the
  // movement.
  save({{"id", id}, {"type", 1}, {"name", "洗发水"}, {"stock", 7}});
  advance(60);
  save({{"id", id}, {"type", 1}, {"name", "洗发水"}});  // stock left out: the empty value 0
  ledger = movements(id);
  ASSERT_EQ(ledger.size(), 4u);
  const struct {
    const char* direction;
    const char* sub_type;
    std::int64_t quantity;
    std::int64_t stock_after;
  } expected[] = {{"out", "other_out", 7, 0},
                  {"in", "other_in", 3, 7},
                  {"out", "other_out", 6, 4},
                  {"in", "init", 10, 10}};
  for (std::size_t i = 0; i < ledger.size(); ++i) {
    EXPECT_EQ(ledger[i].direction, expected[i].direction) << i;
    EXPECT_EQ(ledger[i].sub_type, expected[i].sub_type) << i;
    EXPECT_EQ(ledger[i].quantity, expected[i].quantity) << i;
    EXPECT_EQ(ledger[i].stock_after, expected[i].stock_after) << i;
  }
  // ledger[2] is the 10 to 4 edit; outgoing documents take the "CK" prefix.
  EXPECT_EQ(ledger[2].order_no.substr(0, 2), "CK");
  EXPECT_EQ(ledger[2].remark, "修改商品资料时调整库存");
  EXPECT_EQ(detail(id)["stock"], 0);

  // A new item without stock, and a service, move nothing.
  EXPECT_TRUE(movements(save({{"type", 1}, {"name", "空瓶"}})).empty());
  // A service (type 2) sent with stock 5 records no movement and keeps stock 0.
  const auto service = save({{"type", 2}, {"name", "洗车"}, {"stock", 5}});
  EXPECT_TRUE(movements(service).empty());
  EXPECT_EQ(detail(service)["stock"], 0);
}

TEST_F(ProductTest, AFailedSaveLeavesNoMovement) {
  const auto id = save({{"type", 1}, {"name", "洗发水"}, {"stock", 3}});
  // The unknown category fails the save after the stock change from 3 to 9 was asked for; neither
  // the ledger nor the stock may show that change.
  const auto refused =
      post("/api/store/product/form",
           {{"id", id}, {"type", 1}, {"name", "洗发水"}, {"stock", 9}, {"category_id", 777}},
           owner_.token);
  EXPECT_EQ(code_of(refused), 404);
  EXPECT_EQ(movements(id).size(), 1u);
  EXPECT_EQ(detail(id)["stock"], 3);
}

TEST_F(ProductTest, ListFiltersAndPages) {
  const auto washing = category("洗护", 2);
  const auto food = category("食品", 1);
  const auto shampoo = save(
      {{"type", 1}, {"name", "洗发水"}, {"bar_code", "6901234567890"}, {"category_id", washing}});
  const auto soap =
      save({{"type", 1}, {"name", "香皂"}, {"category_id", washing}, {"integral_switch", 1}});
  const auto wash = save({{"type", 2}, {"name", "精致洗车"}});
  const auto bread = save({{"type", 1}, {"name", "面包"}, {"category_id", food}});
  using Ids = std::vector<std::int64_t>;
  // No filter lists all four items, newest first.
  EXPECT_EQ(ids({}), (Ids{bread, wash, soap, shampoo}));
  EXPECT_EQ(ids({{"type", 1}}), (Ids{bread, soap, shampoo}));
  // Type is accepted as a string, and an empty string means no type filter.
  EXPECT_EQ(ids({{"type", "2"}}), (Ids{wash}));
  EXPECT_EQ(ids({{"type", ""}}), (Ids{bread, wash, soap, shampoo}));
  // Category 0 means every category, -1 means items without a category (only the car wash), and an
  // unknown id gives an empty list rather than an error.
  EXPECT_EQ(ids({{"category_id", 0}}), (Ids{bread, wash, soap, shampoo}));
  EXPECT_EQ(ids({{"category_id", -1}}), (Ids{wash}));
  EXPECT_EQ(ids({{"category_id", washing}}), (Ids{soap, shampoo}));
  EXPECT_EQ(ids({{"category_id", 99999}}), Ids{});
  EXPECT_EQ(ids({{"integral_switch", 1}}), (Ids{soap}));
  // Switch 0 does not mean "switch off"; it lists all four items.
  EXPECT_EQ(ids({{"integral_switch", 0}}), (Ids{bread, wash, soap, shampoo}));
  // Words match names and barcodes, not category names: soap sits in the 洗护 category but is not
  // found by "洗".
  EXPECT_EQ(ids({{"words", "洗"}}), (Ids{wash, shampoo}));
  // "4567" is found inside the shampoo's barcode.
  EXPECT_EQ(ids({{"words", "4567"}}), (Ids{shampoo}));
  EXPECT_EQ(ids({{"words", "洗"}, {"type", 1}}), (Ids{shampoo}));
  EXPECT_EQ(ids({{"words", "洗发"}, {"category_id", food}}), Ids{});
  EXPECT_EQ(ids({{"name", "香皂"}}), (Ids{soap}));  // the stored-value screen's key
  // Surrounding spaces are trimmed before matching.
  EXPECT_EQ(ids({{"words", "  洗发水  "}}), (Ids{shampoo}));

  // Four items at three per page: page 1 holds three and page 2 holds the oldest, the shampoo;
  // page and pageSize may be strings.
  const auto first = list({{"page", 1}, {"pageSize", 3}});
  EXPECT_EQ(first["total"], 4);
  EXPECT_EQ(first["page"], 1);
  EXPECT_EQ(first["list"].size(), 3u);
  const auto second = list({{"page", "2"}, {"pageSize", "3"}});
  EXPECT_EQ(second["page"], 2);
  ASSERT_EQ(second["list"].size(), 1u);
  EXPECT_EQ(second["list"][0]["id"], shampoo);
  // A page past the end is empty but still reports the full total.
  EXPECT_EQ(list({{"page", 9}, {"pageSize", 3}})["list"].size(), 0u);
  EXPECT_EQ(list({{"page", 9}, {"pageSize", 3}})["total"], 4);
  // total counts every match, not just the rows of the requested page.
  EXPECT_EQ(list({{"words", "4567"}, {"page", 2}, {"pageSize", 1}})["total"], 1);
  // With an empty body the page defaults to 1; row 0 is the bread with its food category and row 1
  // the uncategorised car wash.
  const auto defaults = post("/api/store/product/list", {}, owner_.token)["data"];
  EXPECT_EQ(defaults["page"], 1);
  EXPECT_EQ(defaults["list"][0]["category"], nlohmann::json({{"id", food}, {"name", "食品"}}));
  EXPECT_EQ(defaults["list"][1]["category"], nullptr);

  const struct {
    nlohmann::json filter;
    const char* message;
  } refused[] = {
      {{{"page", 0}}, "页码应在 1 到 1000000 之间"},
      {{{"pageSize", 1001}}, "每页条数应在 1 到 1000 之间"},
      {{{"type", 3}}, "类型应在 1 到 2 之间"},
      {{{"category_id", -2}}, "分类不能小于 -1"},
      {{{"words", std::string(51, 'x')}}, "搜索内容最多 50 个字符"},
      {{{"words", 12}}, "参数 words 应为文本"},
  };
  for (const auto& c : refused) {
    const auto answer = post("/api/store/product/list", c.filter, owner_.token);
    EXPECT_EQ(code_of(answer), 400) << c.filter.dump();
    EXPECT_EQ(answer["msg"], c.message) << c.filter.dump();
  }
}

// The gram index against the plain definition: an item matches when its name or barcode
// contains the words (ASCII without case). Names come from a tiny alphabet so that
// pieces repeat across items, and the index is checked again after edits and deletions.
TEST_F(ProductTest, WordsSearchMatchesExactlyTheItemsContainingTheWords) {
  // Upper and lower B test case folding, the Chinese pieces test multibyte text, % and _ test SQL
  // wildcards, and the space tests trimming.
  const std::vector<std::string> alphabet = {"a", "B", "b", "洗", "发", "水", "1", "%", "_", " "};
  // A fixed seed makes every run draw the same names and searches.
  std::mt19937 random(20250615);
  const auto word = [&](std::size_t min, std::size_t max) {
    std::string out;
    const auto length = std::uniform_int_distribution<std::size_t>(min, max)(random);
    for (std::size_t i = 0; i < length; ++i) {
      out += alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(random)];
    }
    return out;
  };
  // live turns false once the item is deleted, so it drops out of the expected matches.
  struct Item {
    std::string name;
    std::string bar_code;
    bool live = true;
  };
  std::map<std::int64_t, Item> items;
  for (int i = 0; i < 40; ++i) {
    Item item{word(1, 8), word(0, 6)};
    // A name made only of spaces would be refused as empty, so it gets an "x" prefix.
    if (trim(item.name).empty()) item.name = "x" + item.name;
    const auto id = save({{"type", 1}, {"name", item.name}, {"bar_code", item.bar_code}});
    // The model keeps trimmed values because the search is expected to match the trimmed name and
    // barcode.
    items[id] = {trim(item.name), trim(item.bar_code)};
  }
  // Folds only ASCII A to Z, leaving every other byte, including multibyte text, as it is.
  const auto lower = [](std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](char c) {
      return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return text;
  };
  const auto check = [&](int rounds) {
    for (int round = 0; round < rounds; ++round) {
      const auto words = trim(word(1, 4));
      // A search that trims to nothing is skipped, since empty words mean no filter.
      if (words.empty()) continue;
      std::vector<std::int64_t> expected;
      for (const auto& [id, item] : items) {
        if (item.live && (lower(item.name).find(lower(words)) != std::string::npos ||
                          lower(item.bar_code).find(lower(words)) != std::string::npos)) {
          expected.push_back(id);
        }
      }
      // Ids rise with creation, so a descending sort gives the list's newest-first order.
      std::sort(expected.rbegin(), expected.rend());
      const auto found = list({{"words", words}});
      EXPECT_EQ(ids({{"words", words}}), expected) << "words: [" << words << "]";
      EXPECT_EQ(found["total"], expected.size()) << "words: [" << words << "]";
    }
  };
  check(150);
  // Rename half of the items, delete a quarter, and search again.
  int n = 0;
  for (auto& [id, item] : items) {
    // Even positions are renamed, with a "y" prefix so the trimmed name cannot be empty; positions
    // 1, 5, 9 and so on (one in four) are deleted, and the rest stay as they are.
    if (n % 2 == 0) {
      item.name = trim("y" + word(1, 8));
      item.bar_code = trim(word(0, 6));
      save({{"id", id}, {"type", 1}, {"name", item.name}, {"bar_code", item.bar_code}});
    } else if (n % 4 == 1) {
      ASSERT_EQ(code_of(post("/api/store/product/destroy", {{"id", id}}, owner_.token)), 0);
      item.live = false;
    }
    ++n;
  }
  check(150);
}

TEST_F(ProductTest, DeletingAnItemKeepsItsHistory) {
  const auto id = save({{"type", 1}, {"name", "洗发水"}, {"bar_code", "690123"}, {"stock", 5}});
  ASSERT_EQ(code_of(post("/api/store/product/destroy", {{"id", id}}, owner_.token)), 0);
  EXPECT_EQ(code_of(post("/api/store/product/detail", {{"id", id}}, owner_.token)), 404);
  EXPECT_EQ(list({})["total"], 0);
  // Neither the name nor the barcode finds the deleted item.
  EXPECT_EQ(list({{"words", "洗发"}})["total"], 0);
  EXPECT_EQ(list({{"words", "690"}})["total"], 0);
  ASSERT_EQ(movements(id).size(), 1u);  // the ledger still names it
  // Direct reads show the product row still exists with its name, while its search grams are gone.
  soci::session sql(db_->pool());
  std::string name;
  // Starts at -1 so a read that sets nothing cannot pass as a count of 0.
  long long grams = -1;
  sql << "SELECT name FROM products WHERE id = :id", soci::use(id), soci::into(name);
  sql << "SELECT COUNT(*) FROM product_search_grams WHERE product_id = :id", soci::use(id),
      soci::into(grams);
  EXPECT_EQ(name, "洗发水");
  EXPECT_EQ(grams, 0);
  // Gone for every later call.
  const auto again = post("/api/store/product/destroy", {{"id", id}}, owner_.token);
  EXPECT_EQ(code_of(again), 404);
  EXPECT_EQ(again["msg"], "商品不存在");
  EXPECT_EQ(code_of(post("/api/store/product/form", {{"id", id}, {"type", 1}, {"name", "复活"}},
                         owner_.token)),
            404);
  // Destroy without an id is a bad request, not a missing item.
  EXPECT_EQ(code_of(post("/api/store/product/destroy", {}, owner_.token)), 400);
}

TEST_F(ProductTest, CategoriesSortAndLeaveTheirItemsWhenDeleted) {
  // Categories sort by sort ascending, then by id: -1 comes first, and the two at 5 keep their
  // creation order.
  const auto later = category("后面", 5);
  const auto first = category("前面", -1);
  const auto same = category("同序", 5);
  const auto categories = post("/api/store/product/category/list", {}, owner_.token)["data"];
  ASSERT_EQ(categories.size(), 3u);
  EXPECT_EQ(categories[0], nlohmann::json({{"id", first}, {"name", "前面"}, {"sort", -1}}));
  EXPECT_EQ(categories[1]["id"], later);
  EXPECT_EQ(categories[2]["id"], same);

  // The rename sends no sort, so sort falls back to 0; the category still sits between -1 and 5.
  ASSERT_EQ(code_of(post("/api/store/product/category/form", {{"id", later}, {"name", "改名"}},
                         owner_.token)),
            0);
  EXPECT_EQ(post("/api/store/product/category/list", {}, owner_.token)["data"][1]["name"],
            "改名");  // sort 0 now

  const auto item = save({{"type", 1}, {"name", "洗发水"}, {"category_id", later}});
  // Deleting a category leaves its item in place, with no category, so the -1 filter finds it.
  ASSERT_EQ(code_of(post("/api/store/product/category/destroy", {{"id", later}}, owner_.token)), 0);
  EXPECT_EQ(detail(item)["category_id"], nullptr);
  EXPECT_EQ(ids({{"category_id", -1}}), std::vector<std::int64_t>{item});
  EXPECT_EQ(post("/api/store/product/category/list", {}, owner_.token)["data"].size(), 2u);

  const struct {
    const char* path;
    nlohmann::json body;
    int code;
    const char* message;
  } refused[] = {
      {"/api/store/product/category/form", {{"name", ""}}, 400, "分类名称不能为空"},
      {"/api/store/product/category/form",
       {{"name", std::string(31, 'x')}},
       400,
       "分类名称最多 30 个字符"},
      {"/api/store/product/category/form",
       {{"name", "a"}, {"sort", "x"}},
       400,
       "参数 sort 应为整数"},
      {"/api/store/product/category/form", {{"name", "a"}, {"id", later}}, 404, "商品分类不存在"},
      {"/api/store/product/category/destroy", {{"id", later}}, 404, "商品分类不存在"},
  };
  for (const auto& c : refused) {
    const auto answer = post(c.path, c.body, owner_.token);
    EXPECT_EQ(code_of(answer), c.code) << c.body.dump();
    EXPECT_EQ(answer["msg"], c.message) << c.body.dump();
  }
}

TEST_F(ProductTest, UnitsRoundTrip) {
  const auto bottle =
      post("/api/store/product/unit/form", {{"name", "瓶"}}, owner_.token)["data"]["id"];
  const auto box =
      post("/api/store/product/unit/form", {{"name", "盒"}}, owner_.token)["data"]["id"];
  ASSERT_EQ(
      code_of(post("/api/store/product/unit/form", {{"id", box}, {"name", "箱"}}, owner_.token)),
      0);
  // Units list in id order, showing the rename of the box.
  EXPECT_EQ(post("/api/store/product/unit/list", {}, owner_.token)["data"],
            nlohmann::json({{{"id", bottle}, {"name", "瓶"}}, {{"id", box}, {"name", "箱"}}}));
  // An item keeps its unit as text.
  const auto item = save({{"type", 1}, {"name", "洗发水"}, {"unit", "瓶"}});
  ASSERT_EQ(code_of(post("/api/store/product/unit/destroy", {{"id", bottle}}, owner_.token)), 0);
  EXPECT_EQ(detail(item)["unit"], "瓶");
  EXPECT_EQ(post("/api/store/product/unit/list", {}, owner_.token)["data"].size(), 1u);
  // A second delete of the same unit finds nothing.
  EXPECT_EQ(code_of(post("/api/store/product/unit/destroy", {{"id", bottle}}, owner_.token)), 404);
  EXPECT_EQ(post("/api/store/product/unit/form", {{"name", ""}}, owner_.token)["msg"],
            "单位名称不能为空");
}

TEST_F(ProductTest, WritesNeedTheirPermissionKeys) {
  const auto item = save({{"type", 1}, {"name", "洗发水"}, {"stock", 2}});
  const auto washing = category("洗护");
  // The cashier holds keys unrelated to products, the clerk only product:form and the keeper only
  // product:category.
  const auto cashier =
      add_staff(owner_, owner_.store_id, "13900000002", {"trade:order", "member:list"});
  const auto clerk = add_staff(owner_, owner_.store_id, "13900000003", {"product:form"});
  const auto keeper = add_staff(owner_, owner_.store_id, "13900000004", {"product:category"});
  const struct {
    const char* path;
    nlohmann::json body;
    const char* message;
  } writes[] = {
      {"/api/store/product/form",
       {{"type", 1}, {"name", "收银员建的"}},
       "没有操作权限：编辑商品（product:form）"},
      {"/api/store/product/form",
       {{"id", item}, {"type", 1}, {"name", "改"}, {"stock", 50}},
       "没有操作权限：编辑商品（product:form）"},
      {"/api/store/product/destroy", {{"id", item}}, "没有操作权限：编辑商品（product:form）"},
      {"/api/store/product/unit/form", {{"name", "瓶"}}, "没有操作权限：编辑商品（product:form）"},
      {"/api/store/product/unit/destroy", {{"id", 1}}, "没有操作权限：编辑商品（product:form）"},
      {"/api/store/product/category/form",
       {{"name", "新分类"}},
       "没有操作权限：商品分类（product:category）"},
      {"/api/store/product/category/destroy",
       {{"id", washing}},
       "没有操作权限：商品分类（product:category）"},
  };
  for (const auto& w : writes) {
    const auto answer = post(w.path, w.body, cashier.token);
    EXPECT_EQ(code_of(answer), 403) << w.path;
    EXPECT_EQ(answer["msg"], w.message) << w.path;
  }
  // After the refused writes the item's name, stock and ledger are unchanged.
  EXPECT_EQ(detail(item)["name"], "洗发水");
  EXPECT_EQ(detail(item)["stock"], 2);
  EXPECT_EQ(movements(item).size(), 1u);
  // Reading is open to every account of the store: the pickers of the cashier need it.
  for (const auto* path : {"/api/store/product/list", "/api/store/product/category/list",
                           "/api/store/product/unit/list"}) {
    EXPECT_EQ(code_of(post(path, {}, cashier.token)), 0) << path;
  }
  EXPECT_EQ(post("/api/store/product/detail", {{"id", item}}, cashier.token)["data"]["name"],
            "洗发水");
  // Each key opens its own writes only.
  EXPECT_EQ(code_of(post("/api/store/product/form", {{"id", item}, {"type", 1}, {"name", "改名"}},
                         clerk.token)),
            0);
  EXPECT_EQ(code_of(post("/api/store/product/category/form", {{"name", "x"}}, clerk.token)), 403);
  EXPECT_EQ(code_of(post("/api/store/product/category/form", {{"name", "x"}}, keeper.token)), 0);
  EXPECT_EQ(code_of(post("/api/store/product/destroy", {{"id", item}}, keeper.token)), 403);
  // The ledger names whoever changed the stock.
  ASSERT_EQ(code_of(post("/api/store/product/form",
                         {{"id", item}, {"type", 1}, {"name", "改名"}, {"stock", 9}}, clerk.token)),
            0);
  // The clerk's edit is the newest row, and it carries the staff operator name rather than the
  // owner's "店长".
  EXPECT_EQ(movements(item).front().operator_name, "员工");
}

TEST_F(ProductTest, AnotherStoreCannotReachTheItems) {
  const auto item = save({{"type", 1}, {"name", "总店的货"}, {"stock", 3}});
  const auto washing = category("洗护");
  const auto unit =
      post("/api/store/product/unit/form", {{"name", "瓶"}}, owner_.token)["data"]["id"];
  // A branch of the same brand, and another brand.
  const auto branch = add_store(owner_.brand_id, "分店");
  const auto branch_admin = add_staff(owner_, branch, "13900000005", {"*"});
  const auto stranger = seed_brand("别家", "13900000006");
  // Both accounts get the same not-found answer as for an id that does not exist, and every list
  // is empty for them.
  for (const auto& token : {branch_admin.token, stranger.token}) {
    const struct {
      const char* path;
      nlohmann::json body;
      const char* message;
    } calls[] = {
        {"/api/store/product/detail", {{"id", item}}, "商品不存在"},
        {"/api/store/product/form",
         {{"id", item}, {"type", 1}, {"name", "偷改"}, {"stock", 0}},
         "商品不存在"},
        {"/api/store/product/destroy", {{"id", item}}, "商品不存在"},
        {"/api/store/product/form",
         {{"type", 1}, {"name", "借分类"}, {"category_id", washing}},
         "商品分类不存在"},
        {"/api/store/product/category/form", {{"id", washing}, {"name", "偷改"}}, "商品分类不存在"},
        {"/api/store/product/category/destroy", {{"id", washing}}, "商品分类不存在"},
        {"/api/store/product/unit/form", {{"id", unit}, {"name", "偷改"}}, "单位不存在"},
        {"/api/store/product/unit/destroy", {{"id", unit}}, "单位不存在"},
    };
    for (const auto& c : calls) {
      const auto answer = post(c.path, c.body, token);
      EXPECT_EQ(code_of(answer), 404) << c.path;
      EXPECT_EQ(answer["msg"], c.message) << c.path;
    }
    EXPECT_EQ(post("/api/store/product/list", {{"words", "总店"}}, token)["data"]["total"], 0);
    EXPECT_EQ(post("/api/store/product/list", {}, token)["data"]["total"], 0);
    EXPECT_EQ(post("/api/store/product/category/list", {}, token)["data"].size(), 0u);
    EXPECT_EQ(post("/api/store/product/unit/list", {}, token)["data"].size(), 0u);
  }
  // The owner's item, ledger and category are untouched by the attempts from the other stores.
  const auto kept = detail(item);
  EXPECT_EQ(kept["name"], "总店的货");
  EXPECT_EQ(kept["stock"], 3);
  EXPECT_EQ(movements(item).size(), 1u);
  EXPECT_EQ(post("/api/store/product/category/list", {}, owner_.token)["data"][0]["name"], "洗护");
}

TEST_F(ProductTest, SqlMetacharactersAndWildcardsAreJustText) {
  const std::string nasty = "x'); DROP TABLE products;--";
  // The quote, semicolon and comment marks are stored and returned verbatim, and the barcode holds
  // the two SQL wildcards.
  const auto a = save({{"type", 1}, {"name", nasty}, {"bar_code", "%_!"}, {"remark", "'\"\\"}});
  const auto b = save({{"type", 1}, {"name", "100%纯棉"}});
  const auto c = save({{"type", 1}, {"name", "100a纯棉"}});
  EXPECT_EQ(detail(a)["name"], nasty);
  EXPECT_EQ(detail(a)["remark"], "'\"\\");
  using Ids = std::vector<std::int64_t>;
  EXPECT_EQ(ids({{"words", "'); DROP"}}), Ids{a});
  // "0%" finds "100%纯棉" but not "100a纯棉", so % is matched literally, not as a wildcard.
  EXPECT_EQ(ids({{"words", "0%"}}), Ids{b});
  EXPECT_EQ(ids({{"words", "%"}}), (Ids{b, a}));
  // "_" finds only the item whose barcode contains it; as a wildcard it would match every item.
  EXPECT_EQ(ids({{"words", "_"}}), Ids{a});
  EXPECT_EQ(ids({{"words", "!"}}), Ids{a});
  EXPECT_EQ(ids({{"words", "%_!"}}), Ids{a});
  // "100" finds both cotton items, newest first.
  EXPECT_EQ(ids({{"words", "100"}}), (Ids{c, b}));
}

}  // namespace
}  // namespace korva::server::testing
