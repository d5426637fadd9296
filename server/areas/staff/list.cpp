#include "areas/staff/staff.hpp"
#include "areas/staff/staff_json.hpp"
#include "areas/staff/staff_repo.hpp"
#include "core/paging.hpp"

namespace korva::server::staff {

// Also the cashier's staff dialog, which sends its own filter keys beside `pageSize`; they
// are ignored. Only callers who may edit staff read their permission keys.
nlohmann::json list(Ctx& ctx) {
  const auto& in = ctx.in();
  StaffFilter filter;
  const auto paging = read_paging(in, 20);
  filter.page = paging.page;
  filter.page_size = paging.size;
  filter.name = in.text("name", TextRule{.max_chars = 30, .label = "名称"}).value_or("");
  const auto page = list_staff(ctx.db(), ctx.store(), filter);
  const bool with_permissions = ctx.caller().holds("staff:form");
  return page_json(paging, page.total, page.rows,
                   [&](const auto& row) { return staff_json(row, with_permissions); });
}

}  // namespace korva::server::staff
