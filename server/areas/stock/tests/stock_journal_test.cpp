// The journal by words answers the same pages whichever way it is read: through the products'
// movements (few matches) or along the store's journal (many), by direction and page, and
// never shows another store's movements nor a deleted item's.
#include <soci/soci.h>

#include <vector>

#include "areas/stock/stock_repo.hpp"
#include "core/trusted_scopes.hpp"
#include "handler_fixture.hpp"

namespace korva::server::testing {
namespace {

// Both helpers go through the HTTP handlers, so the movements they make are the ones the stock
// endpoints would record for a real request.
class StockJournal : public HandlerFixture {
 protected:
  // Creates a type-1 product priced 5 with the given opening stock through the product form and
  // returns its new id; it uses EXPECT, not ASSERT, because ASSERT cannot return from a function
  // with a value.
  std::int64_t product(const Seeded& who, const std::string& name, std::int64_t stock) {
    const auto answer =
        post("/api/store/product/form",
             {{"type", 1}, {"name", name}, {"price", "5"}, {"stock", stock}}, who.token);
    EXPECT_EQ(code_of(answer), 0) << answer.dump();
    return answer["data"]["id"].get<std::int64_t>();
  }

  // Records one movement of the given quantity at price 1: an inbound purchase when inbound is
  // true, otherwise an outbound damage.
  void move(const Seeded& who, bool inbound, std::int64_t id, std::int64_t quantity) {
    const auto answer =
        post(inbound ? "/api/store/stock/inbound" : "/api/store/stock/outbound",
             {{"sub_type", inbound ? "purchase" : "damage"},
              {"products", {{{"product_id", id}, {"quantity", quantity}, {"price", "1"}}}}},
             who.token);
    ASSERT_EQ(code_of(answer), 0) << answer.dump();
  }
};

TEST_F(StockJournal, BothWaysOfReadingAnswerTheSamePages) {
  const auto owner = seed_brand("总店", "13900000001");
  const auto other = add_store(owner.brand_id, "分店");
  const auto branch =
      add_staff(owner, other, "13900000002", {"stock:in", "stock:out", "product:form"});
  const auto shampoo = product(owner, "洗发水", 50);
  const auto lotion = product(owner, "洗发护理液", 50);
  const auto soap = product(owner, "香皂", 50);
  const auto theirs = product(branch, "洗发水", 50);
  // This name contains both "洗发" and "皂", so its deletion is tested by both of those searches.
  const auto gone = product(owner, "洗发露皂", 50);
  // Over i = 1..6 the first move gives shampoo out(1), in(2), in(4), out(5) and lotion out(3),
  // in(6), while soap gets six inbounds.
  for (int i = 1; i <= 6; ++i) {
    move(owner, i % 2 == 0, i % 3 == 0 ? lotion : shampoo, i);
    move(owner, true, soap, i);
    move(branch, false, theirs, 1);
    move(owner, i % 2 == 1, gone, 1);
  }
  // A deleted item keeps its movements, but no search finds them.
  ASSERT_EQ(code_of(post("/api/store/product/destroy", {{"id", gone}}, owner.token)), 0);

  soci::session sql(db_->pool());
  // The repository is called directly with the owner's store scope, so only the query itself can
  // keep the branch's rows out.
  const auto store = TrustedScopes::store(owner.store_id, owner.brand_id);
  struct Case {
    std::string words, direction;
    std::int64_t total;
  };
  // The totals count one inbound per product for its opening stock: "洗发" is 4 shampoo + 2 lotion +
  // 2 openings = 8 (3 out, 5 in), "护理" is 2 + 1 = 3, and "皂" is 6 + 1 = 7.
  const std::vector<Case> cases = {
      {"洗发", "", 8}, {"洗发", "out", 3}, {"洗发", "in", 5}, {"护理", "", 3}, {"皂", "", 7},
  };
  for (const auto& c : cases) {
    for (std::int64_t page_no = 1; page_no <= 3; ++page_no) {
      std::vector<std::vector<std::int64_t>> answers;
      // Each page is read once with sorted_up_to 0 and once with 20000, and both reads must give
      // the same ids.
      for (const std::int64_t sorted_up_to : {std::int64_t{0}, std::int64_t{20000}}) {
        stock::HistoryFilter filter{.words = c.words,
                                    .direction = c.direction,
                                    .page = page_no,
                                    .page_size = 3,
                                    .sorted_up_to = sorted_up_to};
        const auto page = stock::list_movements(*db_, sql, store, filter);
        EXPECT_EQ(page.total, c.total) << c.words << " " << c.direction;
        std::vector<std::int64_t> ids;
        for (const auto& row : page.rows) {
          // The branch product shares the name 洗发水, so the words match and only the store filter
          // can exclude it.
          EXPECT_NE(row.product_id, theirs);
          EXPECT_NE(row.product_id, gone);
          if (!ids.empty()) {
            EXPECT_LT(row.id, ids.back());  // newest first
          }
          ids.push_back(row.id);
        }
        answers.push_back(ids);
      }
      EXPECT_EQ(answers[0], answers[1]) << c.words << " " << c.direction << " page " << page_no;
      // The expected page size is min(3, total - (page-1)*3), floored at 0; for total 7, page 3
      // gives 1, and for total 3, page 2 gives 0.
      const auto expected =
          std::min<std::int64_t>(3, std::max<std::int64_t>(0, c.total - (page_no - 1) * 3));
      EXPECT_EQ(static_cast<std::int64_t>(answers[0].size()), expected)
          << c.words << " " << page_no;
    }
  }
}

}  // namespace
}  // namespace korva::server::testing
