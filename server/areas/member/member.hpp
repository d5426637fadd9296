#pragma once
// Members and grades of a brand (shared by all its stores): the member list with its
// recycle bin, the member form, avatar and binding QR code, the grade dialog, and the
// .xlsx import of the settings screen.
#include <nlohmann/json.hpp>

#include "core/context.hpp"
#include "core/route.hpp"

namespace korva::server::member {

nlohmann::json list(Ctx& ctx);             // POST /api/store/member/list
nlohmann::json detail(Ctx& ctx);           // POST /api/store/member/detail
nlohmann::json form(Ctx& ctx);             // POST /api/store/member/form
nlohmann::json destroy(Ctx& ctx);          // POST /api/store/member/destroy
nlohmann::json restore(Ctx& ctx);          // POST /api/store/member/restore
nlohmann::json avatar(Ctx& ctx);           // POST /api/store/member/avatar (multipart)
nlohmann::json qrcode(Ctx& ctx);           // POST /api/store/member/qrcode
nlohmann::json import(Ctx& ctx);           // POST /api/store/member/import (multipart)
nlohmann::json import_template(Ctx& ctx);  // GET  /api/store/member/import/template (a file)

nlohmann::json grade_list(Ctx& ctx);     // POST /api/store/member/grade/list
nlohmann::json grade_detail(Ctx& ctx);   // POST /api/store/member/grade/detail
nlohmann::json grade_form(Ctx& ctx);     // POST /api/store/member/grade/form
nlohmann::json grade_destroy(Ctx& ctx);  // POST /api/store/member/grade/destroy

void add_routes(RouteTable& routes);

}  // namespace korva::server::member
