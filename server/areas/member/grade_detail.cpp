/*
 * Answers one grade of the caller's brand. Its stored item ids are looked up again in the brand,
 * and the items found are sorted into a service list and a product list, with a flat id list
 * beside them.
 */
#include "areas/member/item_lookup.hpp"
#include "areas/member/member.hpp"
#include "areas/member/member_json.hpp"
#include "core/api_error.hpp"

namespace korva::server::member {

// The grade with its linked items split by kind; items deleted since are left out.
nlohmann::json grade_detail(Ctx& ctx) {
  const auto id = ctx.in().required_id("id", "会员等级");
  const auto grade = find_grade(ctx.db(), ctx.brand(), id);
  if (!grade) throw not_found("会员等级不存在");
  nlohmann::json services = nlohmann::json::array();
  nlohmann::json products = nlohmann::json::array();
  nlohmann::json ids = nlohmann::json::array();
  for (const auto& item : items_in_brand(ctx.db(), ctx.brand(), grade->product_ids)) {
    nlohmann::json entry = {{"product_id", item.id}, {"name", item.name}, {"type", item.type}};
    (item.type == kItemService ? services : products).push_back(std::move(entry));
    ids.push_back(item.id);
  }
  auto out = grade_json(*grade);
  // find_grade never fills members_count, so the field is dropped rather than sent as 0.
  out.erase("members_count");
  // The stored product_ids are replaced by the ids actually found, so this list and the two item
  // lists stay in step.
  out["product_ids"] = std::move(ids);
  out["link_service_ids"] = std::move(services);
  out["link_product_ids"] = std::move(products);
  return out;
}

}  // namespace korva::server::member
