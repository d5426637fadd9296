#include "areas/staff/staff.hpp"
#include "areas/staff/staff_json.hpp"
#include "areas/staff/staff_repo.hpp"

namespace korva::server::staff {

// Also the cashier's staff dialog, which sends its own filter keys beside `pageSize`; they
// are ignored. Only callers who may edit staff read their permission keys.
nlohmann::json list(Ctx& ctx) {
  const auto& in = ctx.in();
  StaffFilter filter;
  filter.page =
      in.integer("page", IntRule{.min = 1, .max = 1'000'000, .label = "页码"}).value_or(1);
  filter.page_size =
      in.integer("pageSize", IntRule{.min = 1, .max = 1000, .label = "每页条数"}).value_or(20);
  filter.name = in.text("name", TextRule{.max_chars = 30, .label = "名称"}).value_or("");
  const auto page = list_staff(ctx.db(), ctx.store(), filter);
  nlohmann::json rows = nlohmann::json::array();
  const bool with_permissions = ctx.caller().holds("staff:form");
  for (const auto& row : page.rows) rows.push_back(staff_json(row, with_permissions));
  nlohmann::json out = nlohmann::json::object();
  out.emplace("list", std::move(rows));
  out.emplace("total", page.total);
  out.emplace("page", filter.page);
  return out;
}

}  // namespace korva::server::staff
