// The catalogue over HTTP on SQLite and PostgreSQL: round trips of items, categories and
// units, the whole-record form, the list filters, rights, stores, and the stock ledger (read
// straight from the server's database).
#include <soci/postgresql/soci-postgresql.h>
#include <soci/soci.h>
#include <soci/sqlite3/soci-sqlite3.h>

#include <memory>

#include "harness.hpp"

namespace korva::apitest {
namespace {

// One ledger row joined with its document, in the column order of the query in movements();
// price_cents is the unit price or cost in cents as the ledger stores it.
struct Movement {
  std::string direction;
  std::string sub_type;
  long long quantity = 0;
  long long price_cents = 0;
  long long stock_after = 0;
  std::string operator_name;
  std::string order_no;
  std::string source_type;
};

// The helpers wrap the product endpoints so each test reads as form in, answer out. An EXPECT
// inside a helper reports the failing payload, yet the helper still returns a value (0, an empty
// string) so the test goes on to its own checks.
class ProductApi : public ApiTest {
 protected:
  // Returns the id found in the answer's data, or 0 when data is not an object, as on an error
  // answer; edits ignore the returned value.
  long long save(const nlohmann::json& form, const std::string& token) {
    const auto answer = post("/api/store/product/form", form, token);
    EXPECT_EQ(answer["code"], 0) << answer.dump() << " for " << form.dump();
    return answer["data"].is_object() ? answer["data"].value("id", 0LL) : 0;
  }

  nlohmann::json list(const nlohmann::json& filter, const std::string& token) {
    const auto answer = post("/api/store/product/list", filter, token);
    EXPECT_EQ(answer["code"], 0) << answer.dump();
    return answer["data"];
  }

  // Keeps the server's order, which the tests compare exactly: newest item first, as ListFilters
  // shows.
  std::vector<long long> ids(const nlohmann::json& filter, const std::string& token) {
    std::vector<long long> out;
    const auto page = list(filter, token);
    for (const auto& row : page["list"]) out.push_back(row["id"]);
    return out;
  }

  std::string upload_gif(const std::string& token) {
    // A 43-byte image built with an explicit length, because the bytes contain zeros that would
    // end a plain C string early; the function returns the path the server answers with, or an
    // empty string on failure.
    const std::string gif(
        "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00\x00\x00\x00,"
        "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
        43);
    const auto answer = http().upload("/api/store/upload", "file", "photo.gif", gif, token).json();
    EXPECT_EQ(answer["code"], 0) << answer.dump();
    return answer["data"].is_string() ? answer["data"].get<std::string>() : std::string();
  }

  // The server's own database, read beside it.
  std::unique_ptr<soci::session> database() {
    // Postgres runs get a libpq keyword string, and SQLite runs open korva.db inside the server's
    // data directory.
    if (server_.postgres()) {
      // postgresql://USER@HOST:PORT/NAME as libpq keywords.
      const auto& url = server_.db_url();
      const auto at = url.find('@');
      const auto colon = url.find(':', at);
      const auto slash = url.find('/', colon);
      const std::string keywords =
          "user=" + url.substr(13, at - 13) + " host=" + url.substr(at + 1, colon - at - 1) +
          " port=" + url.substr(colon + 1, slash - colon - 1) + " dbname=" + url.substr(slash + 1);
      return std::make_unique<soci::session>(*soci::factory_postgresql(), keywords);
    }
    // The timeout lets the read wait while the running server holds a lock on the file, instead of
    // failing at once.
    return std::make_unique<soci::session>(
        *soci::factory_sqlite3(),
        "db=" + (server_.data_dir() / "korva.db").string() + " timeout=10");
  }

  // Newest first.
  std::vector<Movement> movements(long long product_id) {
    const auto sql = database();
    std::vector<Movement> out;
    // Sorting by movement id descending puts the latest movement at index 0; the join adds each
    // movement's document number and cause.
    soci::rowset<soci::row> rows =
        (sql->prepare << "SELECT m.direction, m.sub_type, m.quantity, m.price_cents, "
                         "m.stock_after, m.operator_name, "
                         "d.order_no, d.source_type FROM stock_movements m "
                         "JOIN stock_documents d ON d.id = m.document_id WHERE m.product_id = :p "
                         "ORDER BY m.id DESC",
         soci::use(product_id));
    for (const auto& row : rows) {
      // SQLite can report a column as a plain int, and soci refuses a get with the wrong type, so
      // the type reported for each column picks int or long long.
      const auto number = [&](std::size_t i) {
        return row.get_properties(i).get_data_type() == soci::dt_integer
                   ? static_cast<long long>(row.get<int>(i))
                   : row.get<long long>(i);
      };
      out.push_back({row.get<std::string>(0), row.get<std::string>(1), number(2), number(3),
                     number(4), row.get<std::string>(5), row.get<std::string>(6),
                     row.get<std::string>(7)});
    }
    return out;
  }
};

// One item goes through form, detail, list and destroy, followed by category and unit management;
// prices go in as numbers or strings and come back as numbers.
TEST_F(ProductApi, CatalogueRoundTrip) {
  const auto admin = login_as_admin();
  const auto made =
      post("/api/store/product/category/form", {{"name", "洗护"}, {"sort", 1}}, admin);
  ASSERT_EQ(made["code"], 0) << made.dump();
  const auto washing = made["data"]["id"];
  const auto categories = post("/api/store/product/category/list", {}, admin)["data"];
  ASSERT_EQ(categories.size(), 1u);
  EXPECT_EQ(categories[0], nlohmann::json({{"id", washing}, {"name", "洗护"}, {"sort", 1}}));

  const std::vector<std::string> images = {upload_gif(admin), upload_gif(admin)};
  const nlohmann::json form = {{"type", 1},
                               {"name", "洗发水"},
                               {"bar_code", "6901234567890"},
                               {"category_id", washing},
                               {"images", images},
                               {"price", 25.8},
                               {"member_price", "22"},
                               {"cost_price", 12.35},
                               {"original_price", 30},
                               {"stock", 20},
                               {"online", 1},
                               {"unit", "瓶"}};
  const auto id = save(form, admin);
  auto detail = post("/api/store/product/detail", {{"id", id}}, admin)["data"];
  EXPECT_EQ(detail["name"], "洗发水");
  EXPECT_EQ(detail["images"], images);
  // The cover is the first image of the list.
  EXPECT_EQ(detail["cover"], images[0]);
  EXPECT_EQ(detail["category"]["name"], "洗护");
  EXPECT_EQ(detail["price"], 25.8);
  EXPECT_EQ(detail["member_price"], 22);
  EXPECT_EQ(detail["cost_price"], 12.35);
  EXPECT_EQ(detail["stock"], 20);
  EXPECT_EQ(detail["online"], 1);

  // Edit: the interface sends what the detail showed, changed, with empty keys left out.
  auto edited = form;
  edited["id"] = id;
  edited["name"] = "洗发水 大瓶";
  edited["price"] = "29.90";
  // An omitted key is read as empty, so leaving out online takes the item off sale, while the
  // images, sent again unchanged, stay.
  edited.erase("online");  // the switch turned off
  save(edited, admin);
  detail = post("/api/store/product/detail", {{"id", id}}, admin)["data"];
  EXPECT_EQ(detail["name"], "洗发水 大瓶");
  // The string "29.90" comes back as the number 29.9.
  EXPECT_EQ(detail["price"], 29.9);
  EXPECT_EQ(detail["online"], 0);
  EXPECT_EQ(detail["images"], images);

  // Found by barcode, by a piece of it and by name; gone once deleted.
  EXPECT_EQ(ids({{"words", "6901234567890"}}, admin), std::vector<long long>{id});
  // 12345 sits in the middle of the barcode 6901234567890, so an inner piece of the code finds the
  // item.
  EXPECT_EQ(ids({{"words", "12345"}}, admin), std::vector<long long>{id});
  EXPECT_EQ(ids({{"words", "大瓶"}}, admin), std::vector<long long>{id});
  EXPECT_EQ(list({{"words", "6901234567890"}}, admin)["list"][0]["online"], 0);
  ASSERT_EQ(post("/api/store/product/destroy", {{"id", id}}, admin)["code"], 0);
  // After destroy the detail answers 404 and the list no longer counts the item.
  EXPECT_EQ(post("/api/store/product/detail", {{"id", id}}, admin)["code"], 404);
  EXPECT_EQ(list({{"words", "6901234567890"}}, admin)["total"], 0);

  // A deleted category leaves its items uncategorised.
  const auto kept = save({{"type", 1}, {"name", "护发素"}, {"category_id", washing}}, admin);
  ASSERT_EQ(post("/api/store/product/category/destroy", {{"id", washing}}, admin)["code"], 0);
  EXPECT_EQ(post("/api/store/product/detail", {{"id", kept}}, admin)["data"]["category"], nullptr);
  EXPECT_EQ(post("/api/store/product/category/list", {}, admin)["data"], nlohmann::json::array());

  // Units.
  const auto unit = post("/api/store/product/unit/form", {{"name", "瓶"}}, admin)["data"]["id"];
  // Saving with an id renames the unit in place, so the list still holds exactly one unit.
  ASSERT_EQ(post("/api/store/product/unit/form", {{"id", unit}, {"name", "支"}}, admin)["code"], 0);
  EXPECT_EQ(post("/api/store/product/unit/list", {}, admin)["data"],
            nlohmann::json({{{"id", unit}, {"name", "支"}}}));
  ASSERT_EQ(post("/api/store/product/unit/destroy", {{"id", unit}}, admin)["code"], 0);
  EXPECT_EQ(post("/api/store/product/unit/list", {}, admin)["data"], nlohmann::json::array());
}

// A partial form is a whole record: keys left out are cleared, not kept from before.
TEST_F(ProductApi, OmittedKeysMeanEmptyValues) {
  const auto admin = login_as_admin();
  const auto category =
      post("/api/store/product/category/form", {{"name", "积分区"}}, admin)["data"]["id"];
  const auto id = save({{"type", 1},
                        {"name", "保温杯"},
                        {"bar_code", "ABC-1"},
                        {"category_id", category},
                        {"subtitle", "小号"},
                        {"images", {"/uploads/1/202506/a.png"}},
                        {"price", 50},
                        {"member_price", 45},
                        {"online", 1},
                        {"integral_switch", 1},
                        {"integral", 800},
                        {"stock", 3}},
                       admin);
  // The edit carries only id, type and name, so every other field must come back empty.
  save({{"id", id}, {"type", 1}, {"name", "保温杯"}}, admin);
  const auto detail = post("/api/store/product/detail", {{"id", id}}, admin)["data"];
  for (const auto* key :
       {"price", "member_price", "online", "integral_switch", "integral", "stock"}) {
    // Numbers reset to 0, including the stock, which goes from 3 to 0.
    EXPECT_EQ(detail[key], 0) << key;
  }
  EXPECT_EQ(detail["bar_code"], "");
  EXPECT_EQ(detail["subtitle"], "");
  // An unset category is null, not 0.
  EXPECT_EQ(detail["category_id"], nullptr);
  EXPECT_EQ(detail["images"], nlohmann::json::array());
  // Taken off the mall and out of the points shop for every list.
  EXPECT_EQ(list({{"integral_switch", 1}}, admin)["total"], 0);
  // category_id -1 selects uncategorised items, which the cleared item now is.
  EXPECT_EQ(list({{"category_id", -1}}, admin)["total"], 1);
}

// The items are saved as bread, cup, wash, and lists answer newest first, so the expected ids read
// wash, cup, bread.
TEST_F(ProductApi, ListFilters) {
  const auto admin = login_as_admin();
  const auto food =
      post("/api/store/product/category/form", {{"name", "食品"}}, admin)["data"]["id"];
  const auto bread = save(
      {{"type", 1}, {"name", "全麦面包"}, {"bar_code", "6920000000017"}, {"category_id", food}},
      admin);
  const auto cup =
      save({{"type", 1}, {"name", "咖啡杯"}, {"bar_code", "6920000000024"}, {"integral_switch", 1}},
           admin);
  const auto wash = save({{"type", 2}, {"name", "精致洗车"}}, admin);
  using Ids = std::vector<long long>;
  // -1 means uncategorised, while 0 means no category filter at all.
  EXPECT_EQ(ids({{"category_id", -1}}, admin), (Ids{wash, cup}));
  EXPECT_EQ(ids({{"category_id", 0}}, admin), (Ids{wash, cup, bread}));
  EXPECT_EQ(ids({{"category_id", food}}, admin), (Ids{bread}));
  // A tail piece of cup's barcode matches only cup; 692 starts both barcodes but misses wash,
  // which has none.
  EXPECT_EQ(ids({{"words", "0000000024"}}, admin), (Ids{cup}));
  EXPECT_EQ(ids({{"words", "692"}}, admin), (Ids{cup, bread}));
  EXPECT_EQ(ids({{"words", "面包"}, {"category_id", food}}, admin), (Ids{bread}));
  EXPECT_EQ(ids({{"words", "面包"}, {"category_id", -1}}, admin), Ids{});
  // type is accepted as the string "1" as well as the number 2.
  EXPECT_EQ(ids({{"type", "1"}}, admin), (Ids{cup, bread}));
  EXPECT_EQ(ids({{"type", 2}}, admin), (Ids{wash}));
  EXPECT_EQ(ids({{"integral_switch", 1}}, admin), (Ids{cup}));
  // Wildcards and case are plain text on both databases.
  const auto cotton = save({{"type", 1}, {"name", "100%纯棉 T恤"}, {"bar_code", "Ab_9"}}, admin);
  EXPECT_EQ(ids({{"words", "0%"}}, admin), (Ids{cotton}));
  EXPECT_EQ(ids({{"words", "%纯"}}, admin), (Ids{cotton}));
  // "t恤" finds "T恤" and "aB_" finds "Ab_9": ASCII letters compare without case.
  EXPECT_EQ(ids({{"words", "t恤"}}, admin), (Ids{cotton}));
  EXPECT_EQ(ids({{"words", "aB_"}}, admin), (Ids{cotton}));
  EXPECT_EQ(ids({{"words", "_"}}, admin), (Ids{cotton}));
  // If _ were a wildcard, "1_0" would match the "100" in the name; it matches nothing.
  EXPECT_EQ(ids({{"words", "1_0"}}, admin), Ids{});
  // Removed again so the paging below counts only the first three items.
  ASSERT_EQ(post("/api/store/product/destroy", {{"id", cotton}}, admin)["code"], 0);

  // Page 2 of size 2 over three items holds only the third item, the oldest.
  const auto page = list({{"page", 2}, {"pageSize", 2}}, admin);
  EXPECT_EQ(page["total"], 3);
  EXPECT_EQ(page["page"], 2);
  ASSERT_EQ(page["list"].size(), 1u);
  EXPECT_EQ(page["list"][0]["id"], bread);
}

// Each catalogue write answers 403 for a cashier; category 1 and unit 1 need not exist, since the
// right is refused before any lookup.
TEST_F(ProductApi, CashierWithoutProductKeysIsRefused) {
  const auto admin = login_as_admin();
  const auto id = save({{"type", 1}, {"name", "洗发水"}, {"stock", 2}}, admin);
  const auto cashier = login_as_cashier();
  const struct {
    const char* path;
    nlohmann::json body;
  } writes[] = {
      {"/api/store/product/form", {{"type", 1}, {"name", "收银员建的"}}},
      {"/api/store/product/form", {{"id", id}, {"type", 1}, {"name", "收银员改的"}, {"stock", 99}}},
      {"/api/store/product/destroy", {{"id", id}}},
      {"/api/store/product/category/form", {{"name", "收银员的分类"}}},
      {"/api/store/product/category/destroy", {{"id", 1}}},
      {"/api/store/product/unit/form", {{"name", "瓶"}}},
      {"/api/store/product/unit/destroy", {{"id", 1}}},
  };
  for (const auto& w : writes) {
    const auto answer = post(w.path, w.body, cashier);
    EXPECT_EQ(answer["code"], 403) << w.path;
  }
  // The refusal names the missing right in its message.
  EXPECT_EQ(post("/api/store/product/form", {{"type", 1}, {"name", "x"}}, cashier)["msg"],
            "没有操作权限：编辑商品（product:form）");
  // Reads stay open for the cashier's pickers; nothing changed.
  const auto seen = list({}, cashier);
  EXPECT_EQ(seen["total"], 1);
  EXPECT_EQ(seen["list"][0]["name"], "洗发水");
  EXPECT_EQ(seen["list"][0]["stock"], 2);
  EXPECT_EQ(post("/api/store/product/category/list", {}, cashier)["code"], 0);
  // Only the initial movement for stock 2 exists, so the refused edit to stock 99 wrote no ledger
  // row.
  EXPECT_EQ(movements(id).size(), 1u);
  // With no token at all the answer is 401, not 403.
  EXPECT_EQ(post("/api/store/product/form", {{"type", 1}, {"name", "x"}}, "")["code"], 401);
}

// Ids from the home store must look absent elsewhere: each call answers 404 rather than 403, so
// another store cannot tell that an id exists.
TEST_F(ProductApi, AnotherStoreCannotReadOrEditByIds) {
  const auto admin = login_as_admin();
  const auto id = save({{"type", 1}, {"name", "总店洗发水"}, {"stock", 5}}, admin);
  const auto category =
      post("/api/store/product/category/form", {{"name", "总店分类"}}, admin)["data"]["id"];
  // Store B: the branch of the same brand (the same token after switching), and another brand.
  const auto outsider = register_store("别家的店", "13912340007", "outsider-1");
  const auto branch_admin = login_as_admin();
  const auto stores = post("/api/store/account/brand-stores", {}, branch_admin)["data"];
  // stores[1] is taken as the brand's second store; switching changes the store the same token
  // acts in.
  ASSERT_EQ(post("/api/store/account/switch-store", {{"store_id", stores[1]["id"]}},
                 branch_admin)["code"],
            0);
  for (const auto& token : {branch_admin, outsider}) {
    EXPECT_EQ(post("/api/store/product/detail", {{"id", id}}, token)["code"], 404);
    EXPECT_EQ(post("/api/store/product/form",
                   {{"id", id}, {"type", 1}, {"name", "偷改"}, {"stock", 0}}, token)["code"],
              404);
    EXPECT_EQ(post("/api/store/product/destroy", {{"id", id}}, token)["code"], 404);
    EXPECT_EQ(post("/api/store/product/category/destroy", {{"id", category}}, token)["code"], 404);
    // Using a foreign category id in a new item is refused the same way, so categories stay within
    // their store.
    EXPECT_EQ(post("/api/store/product/form",
                   {{"type", 1}, {"name", "借用分类"}, {"category_id", category}}, token)["code"],
              404);
    EXPECT_EQ(list({{"words", "总店"}}, token)["total"], 0);
    // A store_id sent in the filter is ignored, because the token's store decides what is listed.
    EXPECT_EQ(list({{"store_id", 1}}, token)["total"], 0);
  }
  const auto detail = post("/api/store/product/detail", {{"id", id}}, login_as_admin());
  // The admin's new session starts in the home store again.
  EXPECT_EQ(detail["data"]["name"], "总店洗发水");
  EXPECT_EQ(detail["data"]["stock"], 5);
  // Still only the initial movement: the refused edits to stock 0 moved nothing.
  EXPECT_EQ(movements(id).size(), 1u);
}

// The product form turns stock changes into ledger movements: the first save posts an init
// document, and later saves post the difference between the old and new stock.
TEST_F(ProductApi, CreateAndEditWriteStockMovements) {
  const auto admin = login_as_admin();
  const auto id =
      save({{"type", 1}, {"name", "洗发水"}, {"stock", 10}, {"cost_price", "8.50"}}, admin);
  auto ledger = movements(id);
  ASSERT_EQ(ledger.size(), 1u);
  EXPECT_EQ(ledger[0].direction, "in");
  EXPECT_EQ(ledger[0].sub_type, "init");
  EXPECT_EQ(ledger[0].quantity, 10);
  // "8.50" becomes 850 cents as the movement's unit cost.
  EXPECT_EQ(ledger[0].price_cents, 850);
  EXPECT_EQ(ledger[0].stock_after, 10);
  EXPECT_EQ(ledger[0].source_type, "product");
  EXPECT_EQ(ledger[0].order_no.substr(0, 2), "RK");
  // The document number is 16 characters long in this run.
  EXPECT_EQ(ledger[0].order_no.size(), 16u);
  EXPECT_FALSE(ledger[0].operator_name.empty());

  // The stock goes 10 to 4, 4 to 4, then 4 to 9; the unchanged save writes nothing, which makes
  // three movements, not four.
  save({{"id", id}, {"type", 1}, {"name", "洗发水"}, {"stock", 4}, {"cost_price", "8.50"}}, admin);
  save({{"id", id}, {"type", 1}, {"name", "洗发水"}, {"stock", 4}, {"cost_price", "8.50"}}, admin);
  save({{"id", id}, {"type", 1}, {"name", "洗发水"}, {"stock", 9}, {"cost_price", "8.50"}}, admin);
  ledger = movements(id);
  ASSERT_EQ(ledger.size(), 3u);
  // Newest first: index 1 is 10 to 4, out by 6, and index 0 is 4 to 9, in by 5. Quantities stay
  // positive and the direction carries the sign.
  EXPECT_EQ(ledger[1].direction, "out");
  EXPECT_EQ(ledger[1].sub_type, "other_out");
  EXPECT_EQ(ledger[1].quantity, 6);
  EXPECT_EQ(ledger[1].stock_after, 4);
  EXPECT_EQ(ledger[1].order_no.substr(0, 2), "CK");
  EXPECT_EQ(ledger[0].direction, "in");
  EXPECT_EQ(ledger[0].sub_type, "other_in");
  EXPECT_EQ(ledger[0].quantity, 5);
  EXPECT_EQ(ledger[0].stock_after, 9);
  EXPECT_EQ(post("/api/store/product/detail", {{"id", id}}, admin)["data"]["stock"], 9);

  // A service keeps no stock, and a new item without stock writes nothing.
  EXPECT_TRUE(movements(save({{"type", 2}, {"name", "洗车"}, {"stock", 3}}, admin)).empty());
  // A new item without stock writes no movement, since a quantity must be at least 1.
  EXPECT_TRUE(movements(save({{"type", 1}, {"name", "空货"}}, admin)).empty());
}

}  // namespace
}  // namespace korva::apitest
