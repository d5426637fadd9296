// The cards members hold over HTTP on SQLite and PostgreSQL: member/card/list with and without
// `consume` for valid, expired and used-up cards of each type, copies that outlive their card
// product, and the brand's stores sharing a member's cards. Cards are sold beside the server
// through the card area's own writer (the counter's sale endpoint is not part of these tests),
// at chosen times, so expiry dates are fixed.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "../../areas/member/tests/member_api_fixture.hpp"
#include "areas/card/card_repo.hpp"
#include "areas/card/card_sale.hpp"
#include "core/api_error.hpp"
#include "core/local_time.hpp"
#include "core/trusted_scopes.hpp"
#include "db/database.hpp"
#include "ledger/card_ledger.hpp"

namespace korva::apitest {
namespace {

namespace card = korva::server::card;
namespace ledger = korva::server::ledger;
using korva::server::StoreScope;

// The zone passed to issue_sold_card and used for parsing and formatting dates here, so expected
// dates match the sale times.
constexpr const char* kZone = "Asia/Shanghai";

// Dereferences parse_local's optional, so `text` must be a valid local date-time. Answers epoch
// seconds.
std::int64_t local(const char* text) { return *korva::server::parse_local(text, kZone); }

std::int64_t now_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

class HeldCardApi : public MemberApiTest {
 protected:
  // Each test adds two items of type 2 and one member to the inherited fixture. admin_ and
  // database() come from MemberApiTest.
  void SetUp() override {
    MemberApiTest::SetUp();
    wash_ = create_item(2, "洗车");
    wax_ = create_item(2, "打蜡");
    member_ = create_member({{"name", "持卡人"}, {"mobile", "13900000001"}});
  }

  // Creates a card product through the API. Answers its id, or 0 when data is not an object, so
  // later steps fail instead of throwing.
  std::int64_t product(const nlohmann::json& form) {
    const auto answer = post("/api/store/card/form", form, admin_);
    EXPECT_EQ(answer["code"], 0) << answer.dump();
    return answer["data"].is_object() ? answer["data"].value("id", std::int64_t{0}) : 0;
  }

  // A type 1 card: 3 uses of wash and 1 of wax, price 100. A positive `days` adds valid_type 2
  // with that many days. Otherwise the form carries no validity and the first test reads it back
  // as valid_type 1.
  std::int64_t count_product(std::int64_t days = 0) {
    nlohmann::json form = {
        {"type", 1},
        {"name", "洗车次卡"},
        {"price", 100},
        {"products",
         {{{"product_id", wash_}, {"number", 3}}, {{"product_id", wax_}, {"number", 1}}}}};
    if (days > 0) {
      form["valid_type"] = 2;
      form["valid_days"] = days;
    }
    return product(form);
  }

  // The store with the lowest id and its brand, wrapped as a scope so card functions can be called
  // outside a request.
  StoreScope main_store() {
    const auto sql = database();
    long long store = 0;
    long long brand = 0;
    *sql << "SELECT id, brand_id FROM stores ORDER BY id LIMIT 1", soci::into(store),
        soci::into(brand);
    return server::TrustedScopes::store(store, brand);
  }

  // WriteTx must match the database the server was started on.
  korva::server::Dialect dialect() const {
    return server_.postgres() ? korva::server::Dialect::kPostgres : korva::server::Dialect::kSqlite;
  }

  // Sells card product `id` to `member` at `when` for its price; answers the held card's id.
  std::int64_t sell(std::int64_t id, std::int64_t when, std::int64_t member = 0) {
    // Writes the held card in its own transaction, stamped with `when`, so expiry counts from a
    // chosen date.
    const auto sql = database();
    const auto store = main_store();
    korva::server::WriteTx tx(*sql, dialect());
    const auto row = card::find_card(*sql, store, id);
    EXPECT_TRUE(row.has_value());
    // After a failed lookup the EXPECT has already failed, and 0 keeps the test going.
    if (!row) return 0;
    const auto held = card::issue_sold_card(
        tx, store, member ? member : member_, *row, row->fields.price_cents,
        {.kind = ledger::kIssue, .source_type = "test", .source_id = id}, when, kZone);
    tx.commit();
    return held;
  }

  // Uses `amount` counts of a held card's item (or of its shared total).
  void use(std::int64_t held, std::optional<std::int64_t> item, std::int64_t amount) {
    // Writes a negative consume entry. An `item` of nullopt draws on the card's shared total. A
    // use beyond the remainder throws ApiError before commit.
    const auto sql = database();
    korva::server::WriteTx tx(*sql, dialect());
    ledger::move_card_count(tx, main_store(), {held, item},
                            {.kind = ledger::kConsume, .amount = -amount, .source_type = "test"},
                            now_seconds());
    tx.commit();
  }

  nlohmann::json card_list(const nlohmann::json& body, const std::string& token = {}) {
    // With no token, requests go as the fixture's admin.
    return post("/api/store/member/card/list", body, token.empty() ? admin_ : token);
  }

  nlohmann::json cards(bool consume = false, const std::string& token = {}) {
    nlohmann::json body = {{"member_id", member_}};
    // consume=1 asks only for the cards that can pay.
    if (consume) body["consume"] = 1;
    const auto answer = card_list(body, token);
    EXPECT_EQ(answer["code"], 0) << answer.dump();
    return answer["data"];
  }

  // Answers nullptr when absent, so callers can assert before dereferencing.
  static const nlohmann::json* by_id(const nlohmann::json& list, std::int64_t id) {
    for (const auto& row : list) {
      if (row["id"] == id) return &row;
    }
    return nullptr;
  }

  std::int64_t wash_ = 0;
  std::int64_t wax_ = 0;
  std::int64_t member_ = 0;
};

TEST_F(HeldCardApi, EveryCardWithItsStateAndOnlyUsableOnesForPaying) {
  const auto now = now_seconds();
  const auto count = sell(count_product(), now);
  // Sold in 2020 with 30 days, so it has long expired. It is still listed, with valid 0.
  const auto expired = sell(count_product(30), local("2020-03-01 10:00:00"));
  const auto used_up = sell(count_product(), now);
  // The all-purpose card: a shared total of 10 uses, drawn through `use` with nullopt.
  const auto universal = sell(
      product({{"type", 2},
               {"name", "通卡"},
               {"price", 300},
               {"products_count", 10},
               {"products",
                {{{"product_id", wash_}, {"number", 1}}, {{"product_id", wax_}, {"number", 2}}}}}),
      now);
  const auto stored = sell(product({{"type", 3},
                                    {"name", "储值卡"},
                                    {"price", 1000},
                                    {"charge_money", 1000},
                                    {"gift_money", "88.8"}}),
                           now);
  // number_type 2 marks wash as unlimited. wax still has 5 uses.
  const auto duration = sell(product({{"type", 4},
                                      {"name", "月卡"},
                                      {"price", 99},
                                      {"valid_days", 30},
                                      {"products",
                                       {{{"product_id", wash_}, {"number_type", 2}},
                                        {{"product_id", wax_}, {"number", 5}}}}}),
                             now);
  const auto used_up_universal = sell(product({{"type", 2},
                                               {"name", "用完的通卡"},
                                               {"price", 10},
                                               {"products_count", 1},
                                               {"products", {{{"product_id", wash_}}}}}),
                                      now);

  // Use up one count card and the all-purpose card's total; a use beyond what is left fails.
  auto all = cards();
  // Consumes each item's full current count, so the card reads as finished with every count at 0.
  for (const auto& item : (*by_id(all, used_up))["products"]) {
    use(used_up, item["id"].get<std::int64_t>(), item["current_number"].get<std::int64_t>());
  }
  use(used_up_universal, std::nullopt, 1);
  // 10 − 2 leaves 8, so a further 9 exceeds it and throws, which leaves the 8/10 expected below.
  use(universal, std::nullopt, 2);
  EXPECT_THROW(use(universal, std::nullopt, 9), korva::server::ApiError);

  all = cards();
  // All seven sold cards are listed, whatever their state.
  ASSERT_EQ(all.size(), 7u);
  EXPECT_EQ(all[0]["id"], used_up_universal);  // newest first
  struct Expect {
    std::int64_t id;
    const char* type_name;
    int valid;
    int finished;
    const char* surplus;
  };
  // The type name, validity flag, finished flag and surplus text each card must show.
  const Expect expected[] = {
      {count, "次卡", 1, 0, "洗车 x 3 次, 打蜡 x 1 次"},
      {expired, "次卡", 0, 0, "洗车 x 3 次, 打蜡 x 1 次"},
      {used_up, "次卡", 1, 1, "洗车 x 0 次, 打蜡 x 0 次"},
      {universal, "通卡", 1, 0, "剩余 8/10 次"},
      {stored, "储值卡", 1, 0, "储值 1000.00 元，赠送 88.80 元，已计入余额"},
      {duration, "时长卡", 1, 0, "洗车 x 不限次数, 打蜡 x 5次"},
      {used_up_universal, "通卡", 1, 1, "剩余 0/1 次"},
  };
  for (const auto& e : expected) {
    const auto* row = by_id(all, e.id);
    ASSERT_NE(row, nullptr) << e.surplus;
    EXPECT_EQ((*row)["type_name"], e.type_name) << e.surplus;
    EXPECT_EQ((*row)["valid"], e.valid) << e.surplus;
    EXPECT_EQ((*row)["finished"], e.finished) << e.surplus;
    EXPECT_EQ((*row)["surplus"], e.surplus);
  }
  // Validity: permanent, or the last valid day in the store's zone (the opening day counts).
  const auto& c = *by_id(all, count);
  EXPECT_EQ(c["valid_type"], 1);
  EXPECT_EQ(c["valid_type_name"], "永久有效");
  EXPECT_EQ(c["valid_time"], "永久有效");
  const auto& e = *by_id(all, expired);
  EXPECT_EQ(e["valid_type"], 2);
  EXPECT_EQ(e["valid_days"], 30);
  // Sold on 2020-03-01 with 30 days. The sale day is day one, so the last valid day is 2020-03-30.
  EXPECT_EQ(e["valid_time"], "2020-03-30");
  EXPECT_EQ(e["valid_type_name"], "有效期至 2020-03-30");
  const auto& d = *by_id(all, duration);
  EXPECT_EQ(d["valid_type"], 2);
  const auto last_day =
      korva::server::format_local_date(now + 29 * 86400, kZone);  // no clock change in Shanghai
  EXPECT_EQ(d["valid_time"], last_day);

  // Paying: valid, not used up, and not stored value (the balance pays for that).
  std::vector<std::int64_t> usable;
  for (const auto& row : cards(true)) usable.push_back(row["id"]);
  // The expired card, both used-up cards and the stored-value card drop out. The rest stay newest
  // first.
  EXPECT_EQ(usable, (std::vector<std::int64_t>{duration, universal, count}));
}

TEST_F(HeldCardApi, AHeldCardKeepsWhatWasSold) {
  const auto product_id = count_product();
  const auto held = sell(product_id, now_seconds());
  sell(product_id, now_seconds());
  // Two sales of one product raise its sales count to 2.
  EXPECT_EQ(post("/api/store/card/list", {}, admin_)["data"]["list"][0]["sales_count"], 2);

  // Items: their counts, the value of one use (100.00 over 4 uses), the product record.
  auto row = *by_id(cards(), held);
  EXPECT_EQ(row["card_id"], product_id);
  EXPECT_EQ(row["price"], 100);
  ASSERT_EQ(row["products"].size(), 2u);
  const auto& first = row["products"][0];
  EXPECT_EQ(first["name"], "洗车");
  EXPECT_EQ(first["product_id"], wash_);
  EXPECT_EQ(first["product"]["id"], wash_);
  EXPECT_EQ(first["product"]["type"], 2);
  EXPECT_EQ(first["origin_number"], 3);
  EXPECT_EQ(first["current_number"], 3);
  EXPECT_EQ(first["number_type"], 1);
  // 100 over 4 uses (3 wash + 1 wax) gives 25 per use.
  EXPECT_EQ(first["cost_price"], 25);

  // The card product deleted and the item renamed: the holder's card is unchanged and usable.
  ASSERT_EQ(post("/api/store/card/destroy", {{"id", product_id}}, admin_)["code"], 0);
  ASSERT_EQ(post("/api/store/product/form", {{"id", wash_}, {"type", 2}, {"name", "精洗"}},
                 admin_)["code"],
            0);
  row = *by_id(cards(), held);
  EXPECT_EQ(row["name"], "洗车次卡");
  EXPECT_EQ(row["products"][0]["name"], "洗车");
  EXPECT_EQ(row["products"][0]["product"]["name"], "精洗");
  EXPECT_EQ(row["products"][0]["current_number"], 3);
  EXPECT_NE(by_id(cards(true), held), nullptr);
  // Even a deleted item stays named on the card.
  ASSERT_EQ(post("/api/store/product/destroy", {{"id", wax_}}, admin_)["code"], 0);
  // The deleted wax item still shows its old name in the nested product record.
  EXPECT_EQ((*by_id(cards(), held))["products"][1]["product"]["name"], "打蜡");
}

TEST_F(HeldCardApi, TheBrandsStoresShareAMembersCards) {
  const auto held = sell(count_product(), now_seconds());
  // A second admin session, switched to the brand's second store, sees the same card. The cashier
  // does too.
  const auto branch = login_as_admin();
  const auto stores = post("/api/store/account/brand-stores", {}, branch)["data"];
  ASSERT_EQ(
      post("/api/store/account/switch-store", {{"store_id", stores[1]["id"]}}, branch)["code"], 0);
  const auto seen = cards(true, branch);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0]["id"], held);
  EXPECT_EQ(cards(false, login_as_cashier()).size(), 1u);

  // Another brand's store is refused with 404, as if the member did not exist, with and without
  // consume.
  const auto outsider = register_store("别家的店", "13912340007", "outsider-1");
  const auto refused = card_list({{"member_id", member_}}, outsider);
  EXPECT_EQ(refused["code"], 404);
  EXPECT_EQ(refused["msg"], "会员不存在");
  EXPECT_EQ(card_list({{"member_id", member_}, {"consume", 1}}, outsider)["code"], 404);
  // A missing member_id gives 400, and a missing token gives 401.
  EXPECT_EQ(card_list({}, admin_)["code"], 400);
  EXPECT_EQ(post("/api/store/member/card/list", {{"member_id", member_}}, "")["code"], 401);
}

TEST_F(HeldCardApi, AMemberInTheRecycleBinPaysWithNothing) {
  const auto product_id = count_product();
  const auto held = sell(product_id, now_seconds());
  // In the recycle bin, the member has no cards to pay with, but the full list still shows the
  // card.
  ASSERT_EQ(post("/api/store/member/destroy", {{"id", member_}}, admin_)["code"], 0);
  EXPECT_EQ(cards(true), nlohmann::json::array());
  EXPECT_EQ(cards()[0]["id"], held);
  // Nor is a card sold to it.
  const auto sql = database();
  const auto store = main_store();
  korva::server::WriteTx tx(*sql, dialect());
  const auto row = card::find_card(*sql, store, product_id);
  ASSERT_TRUE(row.has_value());
  // Issuing a card to the deleted member throws ApiError.
  EXPECT_THROW(card::issue_sold_card(tx, store, member_, *row, 100, {.kind = ledger::kIssue},
                                     now_seconds(), kZone),
               korva::server::ApiError);
}

}  // namespace
}  // namespace korva::apitest
