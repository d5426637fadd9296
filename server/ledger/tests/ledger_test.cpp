// The ledger writers on a real database: every figure equals the sum of its movements, the
// conditional writers refuse to go below their floor, another tenant's rows are "not found",
// and reversing a source takes back exactly what it moved, once.
#include <soci/soci.h>

#include "core/api_error.hpp"
#include "core/trusted_scopes.hpp"
#include "db/row_reader.hpp"
#include "handler_fixture.hpp"
#include "ledger/card_ledger.hpp"
#include "ledger/member_ledger.hpp"
#include "ledger/member_totals.hpp"
#include "ledger/sales_ledger.hpp"
#include "ledger/stock_ledger.hpp"

namespace korva::server::testing {
namespace {

using namespace korva::server::ledger;

// Every test seeds two brands. The owner's store scope writes and reads the rows, and the other
// brand's scope is the tenant that must find them missing. Ledger writers run through in_tx on the
// fixture's own session, while members and products are made through the store API with the
// owner's token.
class LedgerTest : public HandlerFixture {
 protected:
  // The base fixture is set up first because the seeding, the API calls and db_ come from it. The
  // session is opened last, on db_'s pool.
  void SetUp() override {
    HandlerFixture::SetUp();
    owner_ = seed_brand("总店", "13900000001");
    other_ = seed_brand("别家", "13900000002");
    store_ = TrustedScopes::store(owner_.store_id, owner_.brand_id);
    elsewhere_ = TrustedScopes::store(other_.store_id, other_.brand_id);
    sql_ = std::make_unique<soci::session>(db_->pool());
  }
  void TearDown() override {
    // The session borrowed from db_'s pool is dropped before the base fixture tears down.
    sql_.reset();
    HandlerFixture::TearDown();
  }

  // Creates a member through the store API and answers its id. Code 0 is success, and a failed
  // call is reported without stopping the test.
  std::int64_t member(const std::string& mobile) {
    const auto answer =
        post("/api/store/member/form", {{"name", "会员"}, {"mobile", mobile}}, owner_.token);
    EXPECT_EQ(code_of(answer), 0) << answer.dump();
    return answer["data"]["id"];
  }

  // Creates a product priced 10 with the given opening stock through the store API. The stock
  // tests below need that opening stock to appear in the movement journal.
  std::int64_t product(const std::string& name, std::int64_t stock = 0) {
    const auto answer =
        post("/api/store/product/form",
             {{"type", 1}, {"name", name}, {"price", "10"}, {"stock", stock}}, owner_.token);
    EXPECT_EQ(code_of(answer), 0) << answer.dump();
    return answer["data"]["id"];
  }

  // Reads one integer from a query whose single placeholder is bound to id. A NULL result, such as
  // SUM over no rows, reads as 0 through the indicator.
  std::int64_t integer(const std::string& query, std::int64_t id) {
    long long value = 0;
    soci::indicator ind = soci::i_ok;
    *sql_ << query, soci::use(id), soci::into(value, ind);
    return ind == soci::i_ok ? value : 0;
  }

  // Runs `work` in one write transaction and answers the code of the ApiError it threw (0: none).
  template <typename Work>
  int in_tx(Work work) {
    try {
      // When work throws, the transaction is never committed. The checks after each refusal (a
      // balance of 1000, a soap stock of 3) rely on nothing of it remaining.
      WriteTx tx(*sql_, db_->dialect());
      work(tx);
      tx.commit();
      return 0;
    } catch (const ApiError& e) {
      // Kept so a test can check the refusal's message after its code. Exceptions other than
      // ApiError pass through and fail the test.
      last_message_ = e.what();
      return static_cast<int>(e.code());
    }
  }

  Seeded owner_;
  Seeded other_;
  StoreScope store_ = TrustedScopes::store(0, 0);
  StoreScope elsewhere_ = TrustedScopes::store(0, 0);
  // One session shared by in_tx and integer, so reads run on the connection the writers used.
  std::unique_ptr<soci::session> sql_;
  std::string last_message_;
};

// Trace: a top-up of +10000 (order 40), then a payment of -2500 and 120 points (order 41), leave
// 7500 and 120. Reversing order 41 gives back 2500 and the points, leaving 10000 and 0.
TEST_F(LedgerTest, BalanceReversalTakesBackTheSourceOnce) {
  const auto id = member("13800000001");
  const Source order{"order", 41};
  ASSERT_EQ(
      in_tx([&](WriteTx& tx) {
        append_balance(tx, store_, id, {kRecharge, 10000, "order", 40, std::nullopt, ""}, now());
        append_balance(tx, store_, id, {kConsume, -2500, "order", 41, std::nullopt, ""}, now());
        append_points(tx, store_, id, {kConsume, 120, "order", 41, std::nullopt, ""}, now());
      }),
      0);
  std::int64_t moved = 0;
  ASSERT_EQ(in_tx([&](WriteTx& tx) {
              // Answers 2500 here, the amount put back for the -2500 payment.
              moved = reverse_balance(tx, store_, order, {.remark = "退款"}, now());
              reverse_points(tx, store_, order, {}, now());
            }),
            0);
  EXPECT_EQ(moved, 2500);
  EXPECT_EQ(integer("SELECT balance_cents FROM members WHERE id = :m", id), 10000);
  EXPECT_EQ(integer("SELECT integral FROM members WHERE id = :m", id), 0);
  // A second reversal finds the source at zero and writes nothing.
  ASSERT_EQ(in_tx([&](WriteTx& tx) { moved = reverse_balance(tx, store_, order, {}, now()); }), 0);
  EXPECT_EQ(moved, 0);
  // Three rows: the top-up, the payment and the reversal's +2500. The second reversal added none,
  // and the rows still sum to the balance.
  EXPECT_EQ(integer("SELECT COUNT(*) FROM member_balance_movements WHERE member_id = :m", id), 3);
  EXPECT_EQ(
      integer("SELECT SUM(amount_cents) FROM member_balance_movements WHERE member_id = :m", id),
      10000);
  // The refund of the top-up would overdraw the member once the money is spent.
  ASSERT_EQ(
      in_tx([&](WriteTx& tx) {
        // Leaves 10000 - 9000 = 1000, so taking back the 10000 top-up would end at -9000.
        append_balance(tx, store_, id, {kConsume, -9000, "order", 42, std::nullopt, ""}, now());
      }),
      0);
  // The refusal rolls the whole transaction back, which is why the balance below still reads 1000.
  EXPECT_EQ(in_tx([&](WriteTx& tx) {
              reverse_balance(tx, store_, {"order", 40}, {}, now());
            }),
            422);
  EXPECT_EQ(last_message_, "会员余额不足");
  EXPECT_EQ(integer("SELECT balance_cents FROM members WHERE id = :m", id), 1000);
  // Another brand reverses nothing of this brand's members.
  ASSERT_EQ(in_tx([&](WriteTx& tx) {
              // Order 42 is a real source of the owner's member, yet the other brand's scope sees
              // none of its movements. The answer is 0, not a 404.
              moved = reverse_balance(tx, elsewhere_, {"order", 42}, {}, now());
            }),
            0);
  EXPECT_EQ(moved, 0);
}

// Trace: the counted card gives the wash item 5 uses and the wax item unlimited uses, and the
// universal card holds a shared total of 10 on the card itself. Both cards come from order 7, and
// the uses come from order 8.
TEST_F(LedgerTest, CardCountsMoveThroughTheirMovements) {
  const auto id = member("13800000001");
  const auto wash = product("洗车");
  const auto wax = product("打蜡");
  std::int64_t counted = 0;
  std::int64_t universal = 0;
  ASSERT_EQ(in_tx([&](WriteTx& tx) {
              counted = issue_card(tx, store_, id,
                                   {.name = "洗车卡",
                                    .origin = "order",
                                    .items = {{.product_id = wash, .count = 5},
                                              {.product_id = wax, .number_type = kItemUnlimited}}},
                                   {.source_type = "order", .source_id = 7}, now());
              universal = issue_card(
                  tx, store_, id,
                  {.name = "通卡", .type = kCardUniversal, .shared_count = 10, .origin = "order"},
                  {.source_type = "order", .source_id = 7}, now());
            }),
            0);
  // The wax item is the unlimited one, so number_type 1 picks the wash item.
  const auto wash_item = integer(
      "SELECT id FROM member_card_items WHERE member_card_id = :c AND number_type = 1", counted);
  // A count names a card and optionally an item. With no item, it is the card's shared total.
  const CardCount wash_count{counted, wash_item};
  const CardCount shared{universal, std::nullopt};
  std::int64_t after = 0;
  ASSERT_EQ(in_tx([&](WriteTx& tx) {
              // Answers the count after the move: 5 - 2 = 3 for the wash item. The shared total
              // goes 10 - 3 = 7.
              after = move_card_count(tx, store_, wash_count, {kConsume, -2, "order", 8}, now());
              move_card_count(tx, store_, shared, {kConsume, -3, "order", 8}, now());
            }),
            0);
  EXPECT_EQ(after, 3);
  // Each row's transaction is rolled back, so every row starts from wash 3 and shared 7. The
  // amounts -4 and -8 are each one past what is left, and the last three rows point at a card or
  // item the scope cannot reach, or at a count the card does not have.
  const struct {
    const char* name;
    StoreScope scope;
    CardCount count;
    std::int64_t amount;
    int code;
    const char* message;
  } refusals[] = {
      {"below zero", store_, wash_count, -4, 422, "卡项次数不足"},
      {"shared below zero", store_, shared, -8, 422, "卡项次数不足"},
      {"another brand", elsewhere_, wash_count, -1, 404, "会员卡不存在"},
      {"an item of another card", store_, {universal, wash_item}, -1, 404, "会员卡不存在"},
      {"a counted card has no shared total",
       store_,
       {counted, std::nullopt},
       -1,
       404,
       "会员卡不存在"},
  };
  for (const auto& r : refusals) {
    EXPECT_EQ(in_tx([&](WriteTx& tx) {
                move_card_count(tx, r.scope, r.count, {kConsume, r.amount, "order", 9}, now());
              }),
              r.code)
        << r.name;
    EXPECT_EQ(last_message_, r.message) << r.name;
  }
  ASSERT_EQ(in_tx([&](WriteTx& tx) {
              // Order 8 moved 2 wash uses and 3 shared uses, so the reversal gives back 5. The
              // second call, in the same transaction, already sees them returned and moves 0.
              EXPECT_EQ(reverse_card_counts(tx, store_, {"order", 8}, {}, now()), 5);
              EXPECT_EQ(reverse_card_counts(tx, store_, {"order", 8}, {}, now()), 0);
            }),
            0);
  // Both counts are back at their issued values.
  EXPECT_EQ(integer("SELECT current_number FROM member_card_items WHERE id = :i", wash_item), 5);
  EXPECT_EQ(integer("SELECT current_number FROM member_cards WHERE id = :c", universal), 10);
  // Every count is the sum of its movements, and the detail shows the uses left.
  EXPECT_EQ(integer("SELECT COUNT(*) FROM member_card_items i WHERE i.member_id = :m AND "
                    "i.current_number <> (SELECT COALESCE(SUM(amount), 0) FROM "
                    "member_card_movements v WHERE v.member_card_item_id = i.id)",
                    id),
            0);
  // The shared total has no item row, so its movements are those with a NULL item: +10 issued, -3
  // used and +3 reversed.
  EXPECT_EQ(integer("SELECT SUM(amount) FROM member_card_movements WHERE member_card_id = :c "
                    "AND member_card_item_id IS NULL",
                    universal),
            10);
  const auto detail = post("/api/store/member/detail", {{"id", id}}, owner_.token)["data"];
  // 15 is the wash item's 5 plus the universal card's 10, and the wax item's unlimited uses add
  // nothing.
  EXPECT_EQ(detail["products_count"], 15);
  EXPECT_EQ(detail["card_count"], 2);
}

// Trace: soap opens at 3 and comb at 1, and one sale takes 2 of each.
TEST_F(LedgerTest, StockFloorIsTheCallersChoice) {
  const auto soap = product("香皂", 3);
  const auto comb = product("梳子", 1);
  StockEntry sale{
      .direction = Direction::kOut,
      .sub_type = "sale",
      .occurred_at = now(),
      .source_type = "order",
      .source_id = 5,
      .lines = {{.product_id = soap, .quantity = 2}, {.product_id = comb, .quantity = 2}}};
  // With a floor nothing moves: the comb has one left, and the soap line is undone with it.
  EXPECT_EQ(in_tx([&](WriteTx& tx) {
              post_stock(tx, store_, sale, StockFloor::kZero, now(), "Asia/Shanghai");
            }),
            422);
  // The refusal names the product that fell short and its current stock.
  EXPECT_EQ(last_message_, "库存不足：梳子 当前库存 1");
  EXPECT_EQ(integer("SELECT stock FROM products WHERE id = :p", soap), 3);
  // Without a floor the sale goes through and the comb goes below zero.
  ASSERT_EQ(in_tx([&](WriteTx& tx) {
              post_stock(tx, store_, sale, StockFloor::kNone, now(), "Asia/Shanghai");
            }),
            0);
  // 1 - 2 = -1 for the comb, while the soap goes to 1.
  EXPECT_EQ(integer("SELECT stock FROM products WHERE id = :p", comb), -1);
  // Another store's items are not found.
  EXPECT_EQ(in_tx([&](WriteTx& tx) {
              // The sale's products belong to the owner's store, so the other scope finds them
              // missing and refuses the whole entry.
              post_stock(tx, elsewhere_, sale, StockFloor::kNone, now(), "Asia/Shanghai");
            }),
            404);
  // The reversal brings both back in one inbound document recorded under the source.
  ASSERT_EQ(in_tx([&](WriteTx& tx) {
              // Posts one inbound document for the source's lines, numbered with an RK prefix. The
              // second call finds nothing left to undo and posts no document.
              const auto posted = reverse_stock(tx, store_, {"order", 5},
                                                {.sub_type = "refund", .occurred_at = now()},
                                                StockFloor::kZero, now(), "Asia/Shanghai");
              ASSERT_EQ(posted.size(), 1u);
              EXPECT_EQ(posted[0].order_no.substr(0, 2), "RK");
              EXPECT_TRUE(reverse_stock(tx, store_, {"order", 5}, {.sub_type = "refund"},
                                        StockFloor::kZero, now(), "Asia/Shanghai")
                              .empty());
            }),
            0);
  // Soap: 3 opening in, 2 out and 2 back in give 3. Comb: 1 in, 2 out and 2 in give 1. This holds
  // only if the opening stock given to product is in the journal too.
  for (const auto item : {soap, comb}) {
    EXPECT_EQ(integer("SELECT stock FROM products WHERE id = :p", item) ==
                  integer("SELECT SUM(CASE WHEN direction = 'in' THEN quantity ELSE -quantity "
                          "END) FROM stock_movements WHERE product_id = :p",
                          item),
              true);
  }
  EXPECT_EQ(integer("SELECT stock FROM products WHERE id = :p", soap), 3);
  // Lines are written in item order whatever order they came in.
  const auto ids = [&] {
    std::vector<std::int64_t> out;
    soci::rowset<soci::row> rows =
        (sql_->prepare << "SELECT product_id FROM stock_movements WHERE document_id = (SELECT "
                          "MIN(id) FROM stock_documents WHERE sub_type = 'sale') ORDER BY id");
    for (const auto& row : rows) out.push_back(RowReader(row).integer(0));
    return out;
  }();
  // Which id is smaller is not assumed; the lines must come out ascending by product id.
  EXPECT_EQ(ids, (std::vector<std::int64_t>{std::min(soap, comb), std::max(soap, comb)}));
}

// Trace: order 1 pays 3000 cents now, order 2 pays 500 a day earlier, and a 20000 top-up lands a
// day later. Order 1 sells 2 soaps and order 2 sells one.
TEST_F(LedgerTest, MemberTotalsAndSalesTakeBackTheirSource) {
  const auto id = member("13800000001");
  const auto soap = product("香皂");
  // One day in seconds, the unit of now().
  const std::int64_t day = 86'400;
  ASSERT_EQ(in_tx([&](WriteTx& tx) {
              add_member_totals(tx, store_, id,
                                {.consume_cents = 3000,
                                 .consume_times = 1,
                                 .occurred_at = now(),
                                 .source_type = "order",
                                 .source_id = 1},
                                now());
              add_member_totals(tx, store_, id,
                                {.consume_cents = 500,
                                 .consume_times = 1,
                                 .occurred_at = now() - day,
                                 .source_type = "order",
                                 .source_id = 2},
                                now());
              add_member_totals(tx, store_, id,
                                {.recharge_cents = 20000,
                                 .occurred_at = now() + day,
                                 .source_type = "recharge",
                                 .source_id = 1},
                                now());
              add_sales(tx, store_, {{soap, 2}}, {"order", 1}, now());
              add_sales(tx, store_, {{soap, 1}}, {"order", 2}, now());
            }),
            0);
  // Reads the member's totals through the detail API, where amounts come out in whole units: 3000
  // + 500 cents show as 35.
  const auto figures = [&] {
    const auto d = post("/api/store/member/detail", {{"id", id}}, owner_.token)["data"];
    return std::vector<nlohmann::json>{d["total_consume_amount"], d["total_consume_times"],
                                       d["total_recharge_amount"], d["first_consume_at"],
                                       d["last_consume_at"]};
  };
  // The top-up is no purchase: first and last purchase come from the two orders.
  EXPECT_EQ(figures(), (std::vector<nlohmann::json>{35, 2, 200, "2025-06-14 23:06:40",
                                                    "2025-06-15 23:06:40"}));
  // 2 + 1 sold.
  EXPECT_EQ(integer("SELECT sales_count FROM products WHERE id = :p", soap), 3);
  ASSERT_EQ(in_tx([&](WriteTx& tx) {
              // Each reversal runs twice in one transaction, and the second finds order 1 already
              // taken back and changes nothing.
              reverse_member_totals(tx, store_, {"order", 1}, now());
              reverse_member_totals(tx, store_, {"order", 1}, now());
              reverse_sales(tx, store_, {"order", 1}, now());
              reverse_sales(tx, store_, {"order", 1}, now());
            }),
            0);
  // The visit times stay: the purchase happened.
  EXPECT_EQ(figures(),
            (std::vector<nlohmann::json>{5, 1, 200, "2025-06-14 23:06:40", "2025-06-15 23:06:40"}));
  // Only order 2's one soap remains.
  EXPECT_EQ(integer("SELECT sales_count FROM products WHERE id = :p", soap), 1);
  EXPECT_EQ(
      integer("SELECT SUM(quantity) FROM product_sales_movements WHERE product_id = :p", soap), 1);
  // Consume totals are now 500, so -501 would end at -1, and soap sales are 1, so -2 would end at
  // -1. The other brand's scope finds neither the member nor the product.
  const struct {
    const char* name;
    std::function<void(WriteTx&)> work;
    int code;
  } refusals[] = {
      {"totals below zero",
       [&](WriteTx& tx) {
         add_member_totals(tx, store_, id, {.consume_cents = -501, .occurred_at = now()}, now());
       },
       422},
      {"totals of another brand's member",
       [&](WriteTx& tx) {
         add_member_totals(tx, elsewhere_, id, {.consume_cents = 1, .occurred_at = now()}, now());
       },
       404},
      {"sales below zero",
       [&](WriteTx& tx) {
         add_sales(tx, store_, {{soap, -2}}, {"x", 1}, now());
       },
       422},
      {"sales of another store's item",
       [&](WriteTx& tx) {
         add_sales(tx, elsewhere_, {{soap, 1}}, {"x", 1}, now());
       },
       404},
  };
  // in_tx takes the std::function as its work. Each refused transaction rolls back, so the rows do
  // not affect one another.
  for (const auto& r : refusals) EXPECT_EQ(in_tx(r.work), r.code) << r.name;
}

}  // namespace
}  // namespace korva::server::testing
