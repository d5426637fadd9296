// The store's points rules: defaults until saved, the whole record replaced by the form, every
// key checked, kept per store, the form keyed by marketing:integral while cashiers may read.
#include "handler_fixture.hpp"

namespace korva::server::testing {
namespace {

class PointsSettings : public HandlerFixture {};

constexpr const char* kDetail = "/api/store/setting/integral/detail";
constexpr const char* kForm = "/api/store/setting/integral/form";

// Before any save, the detail answers the defaults: points off, each rate 1, cash payment off at
// rate 100.
TEST_F(PointsSettings, DefaultsThenTheSavedRecord) {
  const auto owner = seed_brand("总店", "13900000001");
  const auto fresh = post(kDetail, {}, owner.token);
  ASSERT_EQ(code_of(fresh), 0);
  EXPECT_EQ(fresh["data"], (nlohmann::json{{"is_enable", 0},
                                           {"apply_card", 1},
                                           {"consume", 1},
                                           {"deduct_card", 1},
                                           {"wemall", 1},
                                           {"cash_enable", 0},
                                           {"cash_rate", 100}}));

  // `wemall` goes out as the text "5" and `cash_enable` as true; the read after saving answers 5
  // and 1.
  const nlohmann::json record = {{"is_enable", 1},   {"apply_card", 10}, {"consume", 2},
                                 {"deduct_card", 0}, {"wemall", "5"},    {"cash_enable", true},
                                 {"cash_rate", 50}};
  ASSERT_EQ(code_of(post(kForm, record, owner.token)), 0);
  EXPECT_EQ(post(kDetail, {}, owner.token)["data"], (nlohmann::json{{"is_enable", 1},
                                                                    {"apply_card", 10},
                                                                    {"consume", 2},
                                                                    {"deduct_card", 0},
                                                                    {"wemall", 5},
                                                                    {"cash_enable", 1},
                                                                    {"cash_rate", 50}}));

  // A whole record: left-out rates are 0, a left-out cash rate 100, switches off.
  ASSERT_EQ(code_of(post(kForm, {{"consume", 3}}, owner.token)), 0);
  EXPECT_EQ(post(kDetail, {}, owner.token)["data"], (nlohmann::json{{"is_enable", 0},
                                                                    {"apply_card", 0},
                                                                    {"consume", 3},
                                                                    {"deduct_card", 0},
                                                                    {"wemall", 0},
                                                                    {"cash_enable", 0},
                                                                    {"cash_rate", 100}}));
}

TEST_F(PointsSettings, EveryKeyIsChecked) {
  const auto owner = seed_brand("总店", "13900000001");
  // Each body breaks one rule: a negative, fractional, non-numeric, over-limit or list rate, a
  // cash rate of 0, or a switch of 2 or text.
  const std::vector<nlohmann::json> bad = {
      {{"consume", -1}},  {{"apply_card", 1.5}}, {{"deduct_card", "x"}}, {{"wemall", 1000001}},
      {{"cash_rate", 0}}, {{"is_enable", 2}},    {{"cash_enable", "a"}}, {{"consume", {1, 2}}},
  };
  for (const auto& body : bad) {
    EXPECT_EQ(code_of(post(kForm, body, owner.token)), 400) << body.dump();
  }
  EXPECT_EQ(post(kDetail, {}, owner.token)["data"]["consume"], 1);  // nothing was saved
}

TEST_F(PointsSettings, PerStoreAndKeyed) {
  const auto owner = seed_brand("总店", "13900000001");
  const auto branch = add_store(owner.brand_id, "分店");
  // The cashier holds only trade:order in the head store; the marketer holds marketing:integral in
  // the branch.
  const auto cashier = add_staff(owner, owner.store_id, "13900000002", {"trade:order"});
  const auto marketer = add_staff(owner, branch, "13900000003", {"marketing:integral"});

  // Without marketing:integral, the form answers 403.
  EXPECT_EQ(code_of(post(kForm, {{"consume", 7}}, cashier.token)), 403);
  // A cash rate of 200 is accepted, so the rate may exceed 100.
  ASSERT_EQ(code_of(post(kForm, {{"consume", 9}, {"cash_rate", 200}}, marketer.token)), 0);
  // The cashier reads its own store's rules, untouched by the branch.
  const auto mine = post(kDetail, {}, cashier.token);
  ASSERT_EQ(code_of(mine), 0);
  EXPECT_EQ(mine["data"]["consume"], 1);
  // The marketer reads its branch's saved record, 9 and 200, apart from the head store's defaults.
  EXPECT_EQ(post(kDetail, {}, marketer.token)["data"]["consume"], 9);
  EXPECT_EQ(post(kDetail, {}, marketer.token)["data"]["cash_rate"], 200);
}

}  // namespace
}  // namespace korva::server::testing
