/*
 * Registers the coupon screen's HTTP routes, each under store access and a set of permission keys,
 * and binds each to its handler. The tests show that a caller holding any one of a route's keys
 * passes: a staff member holding only "member:detail" reads a member's coupons, and a cashier
 * holding none of the keys gets 403 on every coupon route.
 */
#include "areas/coupon/coupon.hpp"

namespace korva::server::coupon {
namespace {

// The coupon screen's own key, accepted by every route here; the records handler also checks it by
// hand before reading one coupon's records.
constexpr const char* kKey = "marketing:coupon";

// A form that reaches the look-up of its chosen items.
const nlohmann::json kChosenItemIds = {
    {"name", "指定项目券"}, {"type", 2}, {"value", 5}, {"scope_type", 2}, {"valid_type", 1}};

}  // namespace

// The list route also accepts the arrival, birthday and invite keys, because those screens pick
// coupons from it.
void add_routes(RouteTable& routes) {
  // The other marketing screens pick coupons from the list.
  routes.add({.path = "/api/store/marketing/coupon/list",
              .access = Access::kStore,
              .keys = {kKey, "marketing:arrival", "marketing:birthday", "marketing:invite"},
              .idempotent = true,
              .handler = list});
  // Save creates a coupon or edits one; the save handler keeps the stored type, name, value and
  // threshold on an edit.
  routes.add({.path = "/api/store/marketing/coupon/save",
              .access = Access::kStore,
              .keys = {kKey},
              .idempotent = true,
              .ids = {{"id", "coupons", {{"name", "券"}, {"value", 5}}},
                      {"/product_ids/0", "products", kChosenItemIds}},
              .handler = save});
  // Toggle lists or unlists a coupon; the tests unlist one by posting status 0.
  routes.add({.path = "/api/store/marketing/coupon/toggle",
              .access = Access::kStore,
              .keys = {kKey},
              .idempotent = true,
              .ids = {{"id", "coupons", {{"status", 0}}}},
              .handler = toggle});
  // Delete is refused with 422 once any copy has been issued, and a second delete of the same id
  // gives 404.
  routes.add({.path = "/api/store/marketing/coupon/delete",
              .access = Access::kStore,
              .keys = {kKey},
              .idempotent = true,
              .ids = {{"id", "coupons"}},
              .handler = destroy});
  // Send issues a coupon to chosen members or, with to_all, to every live member of the brand.
  routes.add({.path = "/api/store/marketing/coupon/send",
              .access = Access::kStore,
              .keys = {kKey},
              .idempotent = true,
              .ids = {{"id", "coupons", {{"to_all", 1}}}},
              .handler = send});
  // The send dialog's member search, at most 20 live members of the brand.
  routes.add({.path = "/api/store/marketing/coupon/members",
              .access = Access::kStore,
              .keys = {kKey},
              .idempotent = true,
              .handler = members});
  // Unlike the other routes here, this one sets no idempotent flag.
  routes.add({.path = "/api/store/marketing/coupon/qrcode",
              .access = Access::kStore,
              .keys = {kKey},
              .ids = {{"id", "coupons"}},
              .handler = qrcode});
  // The member detail's coupon tab reads a member's coupons.
  routes.add({.path = "/api/store/marketing/coupon/records",
              .access = Access::kStore,
              .keys = {kKey, "member:detail"},
              .idempotent = true,
              .ids = {{"coupon_id", "coupons"}, {"member_id", "members"}},
              .handler = records});
  // Counts and the seven-day trend for the stats panel.
  routes.add({.path = "/api/store/marketing/coupon/stats",
              .access = Access::kStore,
              .keys = {kKey},
              .idempotent = true,
              .handler = stats});
  // Reads the store's coupon switch as 1 or 0.
  routes.add({.path = "/api/store/marketing/coupon/switchDetail",
              .access = Access::kStore,
              .keys = {kKey},
              .idempotent = true,
              .handler = switch_detail});
  // Writes the switch; turning it off stops the counter offering or applying coupons.
  routes.add({.path = "/api/store/marketing/coupon/switchForm",
              .access = Access::kStore,
              .keys = {kKey},
              .idempotent = true,
              .handler = switch_form});
}

}  // namespace korva::server::coupon
