// The route table: declarations are checked when they are made.
#include <gtest/gtest.h>

#include "areas/areas.hpp"
#include "core/permissions.hpp"

namespace korva::server {
namespace {

nlohmann::json nothing(Ctx& /*ctx*/) { return nullptr; }

TEST(RouteTable, EveryDeclaredKeyIsInTheCatalogue) {
  Settings settings;
  settings.bench_echo = true;
  const auto routes = build_routes(settings);
  EXPECT_GE(routes.all().size(), 19u);
  for (const auto& route : routes.all()) {
    for (const auto& key : route.keys)
      EXPECT_TRUE(is_known_permission(key)) << route.path << " " << key;
    EXPECT_EQ(route.path.rfind("/api/", 0), 0u) << route.path;
  }
}

TEST(RouteTable, RefusesBadDeclarations) {
  RouteTable routes;
  routes.add({.path = "/api/x", .handler = nothing});
  EXPECT_THROW(routes.add({.path = "/api/x", .handler = nothing}), std::logic_error);
  EXPECT_NO_THROW(routes.add({.method = Method::kGet, .path = "/api/x", .handler = nothing}));
  EXPECT_THROW(routes.add({.path = "/api/y", .keys = {"member:fly"}, .handler = nothing}),
               std::logic_error);
  EXPECT_THROW(routes.add({.path = "/api/z",
                           .access = Access::kPublic,
                           .keys = {"member:list"},
                           .handler = nothing}),
               std::logic_error);
  EXPECT_THROW(routes.add({.path = "/api/w"}), std::logic_error);
}

TEST(RouteTable, FindsByPathAndMethod) {
  RouteTable routes;
  routes.add({.path = "/api/x", .handler = nothing});
  RouteTable::Match match{};
  EXPECT_NE(routes.find(Method::kPost, "/api/x", match), nullptr);
  EXPECT_EQ(match, RouteTable::Match::kFound);
  EXPECT_EQ(routes.find(Method::kGet, "/api/x", match), nullptr);
  EXPECT_EQ(match, RouteTable::Match::kWrongMethod);
  EXPECT_EQ(routes.find(Method::kPost, "/api/x/", match), nullptr);
  EXPECT_EQ(match, RouteTable::Match::kNoPath);
}

TEST(Permissions, CatalogueHasEveryKeyOnce) {
  std::set<std::string_view> seen;
  for (const auto& group : permission_catalogue()) {
    for (const auto& entry : group.keys) {
      EXPECT_TRUE(seen.insert(entry.key).second) << entry.key;
      EXPECT_EQ(entry.key.substr(0, entry.key.find(':')), group.name) << entry.key;
    }
  }
  for (const auto* key :
       {"member:phone", "order:refund", "appointment:form", "stats:my-performance", "*"}) {
    EXPECT_TRUE(is_known_permission(key)) << key;
  }
  EXPECT_FALSE(is_known_permission("order:delete-everything"));
}

}  // namespace
}  // namespace korva::server
