// The server menu: route names, filtered by keys and roles; the permission keys.
#include "areas/menu/menu.hpp"

#include "core/permissions.hpp"
#include "handler_fixture.hpp"

namespace korva::server::testing {
namespace {

// Flattens the nested tree into a set of names. Duplicates would collapse here, so uniqueness is
// checked on its own in MenuDefinition.
std::set<std::string> names_in(const nlohmann::json& items) {
  std::set<std::string> out;
  for (const auto& item : items) {
    out.insert(item["name"].get<std::string>());
    if (item.contains("children")) {
      const auto inner = names_in(item["children"]);
      out.insert(inner.begin(), inner.end());
    }
  }
  return out;
}

class MenuTest : public HandlerFixture {};

TEST_F(MenuTest, AdministratorsSeeEveryScreen) {
  const auto owner = seed_brand("总店", "13900000001");
  // The administrator sees every listed screen, and the keys endpoint answers ["*"].
  const auto menu = get("/api/store/menu/list", {}, owner.token);
  ASSERT_EQ(code_of(menu), 0);
  const auto names = names_in(menu["data"]);
  for (const auto* route :
       {"Dashboard",       "QuickOrder",     "QuickAmount",     "ApplyCard",      "UseCard",
        "Member",          "MemberCard",     "Order",           "Appointment",    "Product",
        "StockQuery",      "StockInbound",   "StockOutbound",   "StockDetail",    "ArrivalGift",
        "Coupon",          "GroupBuy",       "IntegralSetting", "BirthdayNotice", "BirthdayGift",
        "InviteGift",      "WeMallBanner",   "WeMallOrder",     "WeMallSeckill",  "WeMallCard",
        "WeMallSetting",   "WeMallBulletin", "Staff",           "MemberStats",    "IncomeStats",
        "CommissionStats", "ProfitStats",    "CardStats",       "UseCardStats",   "IntegralStats",
        "IntegralRank",    "BalanceStats",   "MyPerformance",   "SmsSend",        "SmsRecord",
        "SmsDetailRecord", "Setting"}) {
    EXPECT_TRUE(names.count(route)) << route;
  }
  EXPECT_EQ(get("/api/store/menu/permission/keys", {}, owner.token)["data"],
            nlohmann::json::array({"*"}));
}

TEST_F(MenuTest, StaffSeeWhatTheirKeysOpen) {
  const auto owner = seed_brand("总店", "13900000001");
  // Two keys open their screens plus the group holding them (TradeLayout).
  const auto cashier =
      add_staff(owner, owner.store_id, "13900000002", {"trade:order", "stats:my-performance"});
  const auto menu = get("/api/store/menu/list", {}, cashier.token)["data"];
  const auto names = names_in(menu);
  EXPECT_TRUE(names.count("QuickOrder"));
  EXPECT_TRUE(names.count("TradeLayout"));
  EXPECT_TRUE(names.count("MyPerformance"));
  EXPECT_TRUE(names.count("Order"));  // screens without a key are open to all staff
  for (const auto* hidden : {"QuickAmount", "Setting", "Member", "Stock", "StockQuery",
                             "MarketingLayout", "IncomeStats", "ProfitStats", "Staff", "Sms"}) {
    EXPECT_FALSE(names.count(hidden)) << hidden;
  }
  // The keys endpoint returns exactly the granted keys, in the order they were granted.
  EXPECT_EQ(get("/api/store/menu/permission/keys", {}, cashier.token)["data"],
            nlohmann::json::array({"trade:order", "stats:my-performance"}));
}

TEST_F(MenuTest, ItemsHaveTheShapeTheInterfaceReads) {
  const auto owner = seed_brand("总店", "13900000001");
  const auto menu = get("/api/store/menu/list", {}, owner.token)["data"];
  // An ASSERT inside the lambda returns only from the current call, so a failure stops checking
  // the rest of that level.
  std::function<void(const nlohmann::json&, int)> check = [&](const nlohmann::json& items,
                                                              int depth) {
    for (const auto& item : items) {
      ASSERT_TRUE(item["name"].is_string());
      ASSERT_TRUE(item["title"].is_string());
      ASSERT_TRUE(item["path"].is_string());
      ASSERT_TRUE(item["meta"].is_object());
      EXPECT_EQ(item["meta"]["requiresAuth"], true);
      if (item.contains("children")) {
        // Groups have children; leaves have no key at all (an empty list would hide them).
        ASSERT_FALSE(item["children"].empty()) << item["name"];
        check(item["children"], depth + 1);
      }
      if (item["meta"].contains("permission")) {
        // Every permission named in the menu must be a known key, or no staff account could ever
        // open that screen.
        EXPECT_TRUE(is_known_permission(item["meta"]["permission"].get<std::string>()));
      }
    }
  };
  check(menu, 0);
  // Dashboard comes first in the administrator's menu.
  EXPECT_EQ(menu[0]["name"], "Dashboard");
}

TEST(MenuDefinition, NamesAreUnique) {
  std::set<std::string_view> seen;
  // Walks the full static definition, not a filtered menu, so names hidden from every role are
  // checked too.
  std::function<void(const std::vector<menu::MenuItem>&)> walk = [&](const auto& items) {
    for (const auto& item : items) {
      EXPECT_TRUE(seen.insert(item.name).second) << item.name;
      walk(item.children);
    }
  };
  walk(menu::menu_definition());
}

}  // namespace
}  // namespace korva::server::testing
