/*
 * Saves a unit name (required, up to 20 characters): without an id it inserts a new unit, with an
 * id it renames that unit; both return the id.
 */
#include "areas/product/product.hpp"
#include "areas/product/unit_repo.hpp"
#include "core/api_error.hpp"

namespace korva::server::product {

nlohmann::json unit_form(Ctx& ctx) {
  const auto& in = ctx.in();
  UnitRow row;
  row.name = in.required_text("name", TextRule{.max_chars = 20, .label = "单位名称"});
  if (const auto id = in.id("id", "单位")) {
    row.id = *id;
    // An id that belongs to no row of the caller's store updates nothing and is reported as not
    // found.
    if (!update_unit(ctx.db(), ctx.store(), row, ctx.now())) throw not_found("单位不存在");
  } else {
    row.id = insert_unit(ctx.db(), ctx.store(), row, ctx.now());
  }
  return {{"id", row.id}};
}

}  // namespace korva::server::product
