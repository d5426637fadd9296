// Two tills spending one member's last balance or last points at the same moment, each through
// its own server process on one database. On PostgreSQL both tills are made to price the sale
// before either writes (the test holds the member's row until both wait on a lock): one wins,
// the other is refused with the ledger's message and writes nothing. On SQLite submissions are
// serial, so the second till prices after the first and pays the rest with the payment method.
// Either way the figure never goes below zero and its ledger sums to it.
#include <chrono>
#include <optional>
#include <thread>

#include "deal_api_fixture.hpp"

namespace korva::apitest {
namespace {

class DealRace : public DealApiTest {
 protected:
  void SetUp() override {
    DealApiTest::SetUp();
    // 1 point per yuan paid with the payment method; 10 points pay 1 yuan.
    points_rules({{"is_enable", 1},
                  {"apply_card", 0},
                  {"consume", 1},
                  {"deduct_card", 0},
                  {"wemall", 0},
                  {"cash_enable", 1},
                  {"cash_rate", 10}});
    beside_.start_beside(server_);
  }

  void TearDown() override {
    beside_.stop();
    DealApiTest::TearDown();
  }

  // The member's row locked by the test's own transaction (PostgreSQL only): a till that
  // writes the member waits until release().
  class RowHold {
   public:
    RowHold(std::unique_ptr<soci::session> sql, std::int64_t member) : sql_(std::move(sql)) {
      sql_->begin();
      std::int64_t id = 0;
      *sql_ << "SELECT id FROM members WHERE id = :id FOR UPDATE", soci::use(member),
          soci::into(id);
    }
    RowHold(const RowHold&) = delete;
    RowHold& operator=(const RowHold&) = delete;
    ~RowHold() { release(); }
    void release() {
      if (open_) sql_->rollback();
      open_ = false;
    }

   private:
    std::unique_ptr<soci::session> sql_;
    bool open_ = true;
  };

  // Backends of this database waiting for a lock.
  long long waiting_on_locks() {
    return scalar(
        "SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() AND "
        "wait_event_type = 'Lock'");
  }

  // The same sale submitted at once by a till on each server process; answers both envelopes.
  std::vector<nlohmann::json> two_tills(const nlohmann::json& body, std::int64_t member) {
    std::optional<RowHold> hold;
    if (server_.postgres()) hold.emplace(database(), member);
    const std::vector<std::string> bases = {server_.base(), beside_.base()};
    std::vector<HttpResult> results(bases.size());
    std::vector<std::thread> tills;
    for (std::size_t i = 0; i < bases.size(); ++i) {
      tills.emplace_back([&, i] {
        results[i] = HttpClient(bases[i]).send(
            "POST", kNormal, body.dump(),
            {"Content-Type: application/json", "Expect:", "Authorization: Bearer " + admin_});
      });
    }
    if (hold) {
      // Both tills have priced the sale and wait: one on the member's row, one behind it.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (waiting_on_locks() < 2 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      EXPECT_EQ(waiting_on_locks(), 2) << "the two tills did not both wait for the member";
      hold->release();
    }
    for (auto& till : tills) till.join();
    std::vector<nlohmann::json> answers;
    for (const auto& result : results) {
      EXPECT_EQ(result.status, 200) << result.error << result.body;
      answers.push_back(nlohmann::json::parse(result.body, nullptr, false));
    }
    return answers;
  }

  long long member_scalar(const std::string& select, std::int64_t member) {
    return scalar(select + std::to_string(member));
  }

  ServerProcess beside_;
};

// What a till spends of the member: the balance, or the points (as cash).
struct RaceCase {
  const char* name;
  bool points;
  const char* refusal;
};

TEST_F(DealRace, TwoTillsSpendingTheLastBalanceOrPointsOneWins) {
  const auto wash = item(2, "洗车", "10");
  const auto polish = item(2, "抛光", "100");
  const RaceCase cases[] = {{"balance", false, "会员余额不足"}, {"points", true, "会员积分不足"}};
  for (const auto& race : cases) {
    SCOPED_TRACE(race.name);
    const std::string mobile = race.points ? "13700000002" : "13700000001";
    // The balance case: 10.00 of balance. The points case: 100 points from a 100.00 sale paid
    // in cash, worth 10.00.
    const auto member = members({{race.name, mobile, "", race.points ? 0.0 : 10.0}}).at(0);
    if (race.points) ok(kNormal, normal({line(polish)}, member_ref(member), true));
    const char* figure = race.points ? "SELECT integral FROM members WHERE id = "
                                     : "SELECT balance_cents FROM members WHERE id = ";
    ASSERT_EQ(member_scalar(figure, member), race.points ? 100 : 1000);
    const auto orders_before =
        member_scalar("SELECT COUNT(*) FROM orders WHERE member_id = ", member);

    const auto body =
        normal({line(wash)}, member_ref(member), true, {{"use_integral", race.points ? 1 : 0}});
    const auto answers = two_tills(body, member);

    int won = 0;
    std::vector<nlohmann::json> refused;
    for (const auto& answer : answers) {
      ASSERT_FALSE(answer.is_discarded());
      if (answer["code"] == 0) {
        ++won;
      } else {
        refused.push_back(answer);
      }
    }
    const char* spent = race.points ? "SELECT COALESCE(SUM(integral_used), 0) FROM orders WHERE "
                                      "member_id = "
                                    : "SELECT COALESCE(SUM(balance_cents), 0) FROM orders WHERE "
                                      "member_id = ";
    if (server_.postgres()) {
      // Both priced the sale with the whole figure; the second write finds it spent.
      EXPECT_EQ(won, 1);
      ASSERT_EQ(refused.size(), 1u);
      EXPECT_EQ(refused[0]["code"], 422);
      EXPECT_EQ(refused[0]["msg"], race.refusal);
    } else {
      // Serial writers: the second till is priced after the first and pays in cash.
      EXPECT_EQ(won, 2);
      EXPECT_TRUE(refused.empty()) << refused.front().dump();
      EXPECT_EQ(member_scalar("SELECT COALESCE(SUM(pay_cents), 0) FROM orders WHERE type = 1 "
                              "AND pay_cents = 1000 AND member_id = ",
                              member),
                1000);
    }
    // The figure was spent once, by the winner; the refused till wrote no order.
    EXPECT_EQ(member_scalar(spent, member), race.points ? 100 : 1000);
    EXPECT_EQ(member_scalar("SELECT COUNT(*) FROM orders WHERE member_id = ", member),
              orders_before + won);
    EXPECT_EQ(member_scalar("SELECT COUNT(*) FROM order_lines l JOIN orders o ON o.id = "
                            "l.order_id WHERE o.member_id = ",
                            member),
              orders_before + won);
    // What is left: nothing, or the points the cash sale of the second till earned.
    EXPECT_EQ(member_scalar(figure, member), !server_.postgres() && race.points ? 10 : 0);
    expect_ledgers_conserve();
  }
}

// A sale shown to the cashier with the member's balance or points and submitted after another
// till spent them is priced again when it is written: what is left pays, the payment method
// takes the rest, and the answer says so.
TEST_F(DealRace, ASaleSubmittedAfterAnotherTillSpentTheFigureIsPricedAgain) {
  const auto wash = item(2, "洗车", "10");
  const auto polish = item(2, "抛光", "100");
  for (const bool points : {false, true}) {
    SCOPED_TRACE(points ? "points" : "balance");
    const std::string mobile = points ? "13700000004" : "13700000003";
    const auto member = members({{mobile, mobile, "", points ? 0.0 : 10.0}}).at(0);
    if (points) ok(kNormal, normal({line(polish)}, member_ref(member), true));

    auto body = normal({line(wash)}, member_ref(member), false, {{"use_integral", points ? 1 : 0}});
    const auto shown = ok(kNormal, body);
    EXPECT_EQ(shown["pay_amount"], 0);
    EXPECT_EQ(shown[points ? "integral_deduct" : "balance_deduct"], 10);

    // The other till (the second server) spends it all first.
    body["submit"] = true;
    const auto first =
        HttpClient(beside_.base())
            .send("POST", kNormal, body.dump(),
                  {"Content-Type: application/json", "Expect:", "Authorization: Bearer " + admin_})
            .json();
    ASSERT_EQ(first["code"], 0) << first.dump();

    const auto written = ok(kNormal, body);
    EXPECT_EQ(written["pay_amount"], 10);
    EXPECT_EQ(written["balance_deduct"], 0);
    EXPECT_EQ(written["integral_deduct"], 0);
    EXPECT_EQ(written["use_integral"], 0);
    const auto id = std::to_string(written["order_id"].get<std::int64_t>());
    EXPECT_EQ(scalar("SELECT pay_cents FROM orders WHERE id = " + id), 1000);
    EXPECT_EQ(scalar("SELECT balance_cents + integral_used FROM orders WHERE id = " + id), 0);
    // Nothing left but the points the cash payment earned (10.00 at 1 yuan a point).
    EXPECT_EQ(member_scalar("SELECT balance_cents FROM members WHERE id = ", member), 0);
    EXPECT_EQ(member_scalar("SELECT integral FROM members WHERE id = ", member), 10);
    expect_ledgers_conserve();
  }
}

}  // namespace
}  // namespace korva::apitest
