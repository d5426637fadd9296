/*
 * Returns every commission rule set for one object of the store, in job order, after checking that
 * the object exists as the given kind.
 */
#include "areas/commission/commission.hpp"
#include "areas/commission/objects.hpp"
#include "areas/commission/rule_form_input.hpp"
#include "areas/commission/rule_json.hpp"
#include "areas/commission/rule_repo.hpp"
#include "core/api_error.hpp"

namespace korva::server::commission {

nlohmann::json detail(Ctx& ctx) {
  const auto& in = ctx.in();
  const int kind = read_kind(in, "configurable_type");
  const auto id = in.required_id("configurable_id", "提成对象");
  auto& sql = ctx.db();
  const auto store = ctx.store();
  // The existence check runs before any rule is read, so an unknown object answers 404 rather than
  // an empty `configs` list.
  if (!find_object(sql, store, kind, id)) throw not_found(missing_message(kind));
  nlohmann::json configs = nlohmann::json::array();
  for (const auto& row : object_rules(sql, store, kind, id))
    configs.push_back(rule_json(row, kind, id));
  return {{"configs", std::move(configs)}};
}

}  // namespace korva::server::commission
