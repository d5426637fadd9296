/*
 * Registers every member and grade endpoint in the route table, tying each path to its handler
 * with its access level, permission keys and flags such as idempotent, multipart or file download.
 * Where a route has .ids, each entry pairs an input field with a table. The list, detail and form
 * routes also take the cashier's trade keys through with_trade, so the checkout member picker
 * reaches them without member keys. Grade list and detail carry no keys at all, while every grade
 * change needs member:detail.
 */
#include "areas/member/member.hpp"

namespace korva::server::member {
namespace {

// The cashier's member picker lists members and creates new ones.
const std::vector<std::string> kTradeKeys = {"trade:order", "trade:quick", "trade:open-card",
                                             "trade:usecard"};

// keys is taken by value, so each call builds its own list: {"member:list"} becomes five entries,
// the route's own key first and then the four trade keys.
std::vector<std::string> with_trade(std::vector<std::string> keys) {
  keys.insert(keys.end(), kTradeKeys.begin(), kTradeKeys.end());
  return keys;
}

}  // namespace

// Only the list, detail and form routes get the trade keys; destroy, restore, avatar and qrcode
// list their keys directly, so trade-only callers cannot reach them.
void add_routes(RouteTable& routes) {
  routes.add({.path = "/api/store/member/list",
              .access = Access::kStore,
              .keys = with_trade({"member:list"}),
              .idempotent = true,
              .handler = list});
  routes.add({.path = "/api/store/member/detail",
              .access = Access::kStore,
              .keys = with_trade({"member:list", "member:detail"}),
              .idempotent = true,
              .ids = {{"id", "members"}},
              .handler = detail});
  // New members: the list and the picker; edits need member:detail (checked by the handler).
  routes.add({.path = "/api/store/member/form",
              .access = Access::kStore,
              .keys = with_trade({"member:list", "member:detail"}),
              .idempotent = true,
              .ids = {{"id", "members", {{"name", "张三"}, {"mobile", "13800000001"}}},
                      {"grade_id", "member_grades", {{"name", "张三"}, {"mobile", "13800000002"}}}},
              .handler = form});
  // Deleting and restoring share the single key member:detail, so whoever can send a member to the
  // recycle bin can also bring it back.
  routes.add({.path = "/api/store/member/destroy",
              .access = Access::kStore,
              .keys = {"member:detail"},
              .idempotent = true,
              .ids = {{"id", "members"}},
              .handler = destroy});
  routes.add({.path = "/api/store/member/restore",
              .access = Access::kStore,
              .keys = {"member:detail"},
              .idempotent = true,
              .ids = {{"id", "members"}},
              .handler = restore});
  // Of the two multipart routes, only the avatar upload is not marked idempotent.
  routes.add({.path = "/api/store/member/avatar",
              .access = Access::kStore,
              .keys = {"member:detail"},
              .multipart = true,
              .ids = {{"id", "members"}},
              .handler = avatar});
  // The binding code lists member:list and member:detail but not the trade keys that the list and
  // detail routes carry.
  routes.add({.path = "/api/store/member/qrcode",
              .access = Access::kStore,
              .keys = {"member:list", "member:detail"},
              .idempotent = true,
              .ids = {{"id", "members"}},
              .handler = qrcode});
  // Import and its template are governed by setting:index rather than a member key.
  routes.add({.path = "/api/store/member/import",
              .access = Access::kStore,
              .keys = {"setting:index"},
              .multipart = true,
              .idempotent = true,
              .handler = import});
  // The template is the area's only GET route and its only route with .file set.
  routes.add({.method = Method::kGet,
              .path = "/api/store/member/import/template",
              .access = Access::kStore,
              .keys = {"setting:index"},
              .file = true,
              .idempotent = true,
              .handler = import_template});

  // Grades: every screen that offers a grade choice reads the list; changes need member:detail.
  routes.add({.path = "/api/store/member/grade/list",
              .access = Access::kStore,
              .idempotent = true,
              .handler = grade_list});
  // Like the list, grade detail names no keys.
  routes.add({.path = "/api/store/member/grade/detail",
              .access = Access::kStore,
              .idempotent = true,
              .ids = {{"id", "member_grades"}},
              .handler = grade_detail});
  // Saving a grade needs member:detail even though reading grades needs no key.
  routes.add({.path = "/api/store/member/grade/form",
              .access = Access::kStore,
              .keys = {"member:detail"},
              .idempotent = true,
              .ids = {{"id", "member_grades", {{"name", "金卡"}}}},
              .handler = grade_form});
  routes.add({.path = "/api/store/member/grade/destroy",
              .access = Access::kStore,
              .keys = {"member:detail"},
              .idempotent = true,
              .ids = {{"id", "member_grades"}},
              .handler = grade_destroy});
}

}  // namespace korva::server::member
