// Keys guard every route, whatever area declares it: a staff member holding only the
// starting key `stats:my-performance` is refused by every keyed route in the table.
// Commission records are reversed exactly once, and only by their store.
#include <soci/soci.h>

#include <algorithm>

#include "areas/commission/commission_calc.hpp"
#include "core/permissions.hpp"
#include "core/trusted_scopes.hpp"
#include "db/database.hpp"
#include "handler_fixture.hpp"
#include "ledger/commission_ledger.hpp"

namespace korva::server::testing {
namespace {

class StaffAccess : public HandlerFixture {};

TEST_F(StaffAccess, OwnPerformanceOnlyPassesNoKeyedRoute) {
  const auto owner = seed_brand("总店", "13900000001");
  const auto staff =
      add_staff(owner, owner.store_id, "13900000002", {std::string(kDefaultStaffPermission)});
  std::size_t checked = 0;
  for (const auto& route : routes_->all()) {
    if (route.access == Access::kPublic) continue;
    const bool open = route.keys.empty() && !route.brand_admin;
    const bool own = std::find(route.keys.begin(), route.keys.end(),
                               std::string(kDefaultStaffPermission)) != route.keys.end();
    if (open || own) continue;
    Request request;
    request.method = route.method;
    request.path = route.path;
    request.body = route.method == Method::kGet ? "" : "{}";
    request.bearer = staff.token;
    request.content_type = route.multipart ? "multipart/form-data; boundary=x" : "application/json";
    const auto response = dispatcher_->handle(request);
    // File routes carry the code as their HTTP status as well.
    EXPECT_EQ(response.status, route.file ? 403 : 200) << route.path;
    const auto answer = nlohmann::json::parse(response.body);
    EXPECT_EQ(code_of(answer), 403) << route.path << " " << answer.dump();
    ++checked;
  }
  EXPECT_GT(checked, 30u);
}

TEST_F(StaffAccess, CommissionRecordsAreReversedOnce) {
  const auto owner = seed_brand("总店", "13900000001");
  const auto staff = add_staff(owner, owner.store_id, "13900000002", {});
  const auto store = TrustedScopes::store(owner.store_id, owner.brand_id);
  soci::session sql(db_->pool());
  const commission::Line line{10001,
                              0,
                              1,
                              {{owner.account_id, std::nullopt, commission::Rule{.rate_bp = 1000}},
                               {staff.account_id, std::nullopt, std::nullopt, false, 500}}};
  const auto results = commission::line_commissions(line, false);
  {
    WriteTx tx(sql, db_->dialect());
    ledger::record_commissions(tx, store, 70, {{700, 1, 5, results}}, now());
    tx.commit();
  }
  const auto sums = [&] {
    long long performance = 0, earned = 0, rows = 0;
    sql << "SELECT COALESCE(SUM(performance_cents), 0), COALESCE(SUM(commission_cents), 0), "
           "COUNT(*) FROM commission_records WHERE order_id = 70",
        soci::into(performance), soci::into(earned), soci::into(rows);
    return std::tuple{performance, earned, rows};
  };
  EXPECT_EQ(sums(), std::tuple(10001LL, 500LL + 500LL, 2LL));
  // Another store cannot reverse them.
  const auto other = TrustedScopes::store(add_store(owner.brand_id, "分店"), owner.brand_id);
  {
    WriteTx tx(sql, db_->dialect());
    EXPECT_EQ(ledger::reverse_commissions(tx, other, 70, now()), 0);
    tx.commit();
  }
  {
    WriteTx tx(sql, db_->dialect());
    EXPECT_EQ(ledger::reverse_commissions(tx, store, 70, now()), 2);
    EXPECT_EQ(ledger::reverse_commissions(tx, store, 70, now()), 0);
    tx.commit();
  }
  EXPECT_EQ(sums(), std::tuple(0LL, 0LL, 4LL));
}

}  // namespace
}  // namespace korva::server::testing
