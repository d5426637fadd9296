#pragma once
// Card products ("卡项设置"): the member cards a store sells. They are created, listed and
// deleted, never edited: a card members hold is a copy of what was sold, so nothing here can
// change a card already issued. The list is open to every signed-in account (the cashier's
// card sale screen reads it); creating and deleting need `card:form`.
#include <nlohmann/json.hpp>

#include "core/context.hpp"
#include "core/route.hpp"

namespace korva::server::card {

nlohmann::json list(Ctx& ctx);     // POST /api/store/card/list
nlohmann::json form(Ctx& ctx);     // POST /api/store/card/form
nlohmann::json destroy(Ctx& ctx);  // POST /api/store/card/destroy

// The cards a member holds (brand-wide: a member uses its cards in every store of the brand).
nlohmann::json member_card_list(Ctx& ctx);  // POST /api/store/member/card/list

void add_routes(RouteTable& routes);

}  // namespace korva::server::card
