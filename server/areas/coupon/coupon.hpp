#pragma once
// Coupons ("优惠券"): the store's coupon definitions, sending them to members, the coupons
// members hold (claim records), statistics, the promotion code and the store's switch of the
// feature. The counter applies held coupons through the pricing engine (areas/deal), which
// reads them with usable_coupons() (held_coupon_repo.hpp).
#include <nlohmann/json.hpp>

#include "core/context.hpp"
#include "core/route.hpp"

namespace korva::server::coupon {

nlohmann::json list(Ctx& ctx);           // POST /api/store/marketing/coupon/list
nlohmann::json save(Ctx& ctx);           // POST /api/store/marketing/coupon/save
nlohmann::json toggle(Ctx& ctx);         // POST /api/store/marketing/coupon/toggle
nlohmann::json destroy(Ctx& ctx);        // POST /api/store/marketing/coupon/delete
nlohmann::json send(Ctx& ctx);           // POST /api/store/marketing/coupon/send
nlohmann::json members(Ctx& ctx);        // POST /api/store/marketing/coupon/members
nlohmann::json qrcode(Ctx& ctx);         // POST /api/store/marketing/coupon/qrcode
nlohmann::json records(Ctx& ctx);        // POST /api/store/marketing/coupon/records
nlohmann::json stats(Ctx& ctx);          // POST /api/store/marketing/coupon/stats
nlohmann::json switch_detail(Ctx& ctx);  // POST /api/store/marketing/coupon/switchDetail
nlohmann::json switch_form(Ctx& ctx);    // POST /api/store/marketing/coupon/switchForm

void add_routes(RouteTable& routes);

}  // namespace korva::server::coupon
