/*
 * Lists one page of a commission kind's objects for the settings tab. Each row carries id, name,
 * price and whether a rule is already configured for it.
 */
#include <set>

#include "areas/commission/commission.hpp"
#include "areas/commission/objects.hpp"
#include "areas/commission/rule_form_input.hpp"
#include "areas/commission/rule_repo.hpp"
#include "core/money.hpp"
#include "core/paging.hpp"

namespace korva::server::commission {

// One page of the kind's objects, each with `configured`; quick payments are one row whose
// price is "-".
nlohmann::json configurable(Ctx& ctx) {
  const auto& in = ctx.in();
  const int kind = read_kind(in, "type");
  const auto paging = read_paging(in);
  const auto words = in.text("words", TextRule{.max_chars = 50, .label = "搜索内容"}).value_or("");
  auto& sql = ctx.db();
  const auto store = ctx.store();
  // Takes both the service's database handle and the open session.
  const auto found =
      object_page(ctx.services.db, sql, store, kind, words, paging.page, paging.size);
  // The configured ids are loaded once into a set, so the check for each row is just a lookup.
  const auto ids = configured_ids(sql, store, kind);
  const std::set<std::int64_t> configured(ids.begin(), ids.end());
  return page_json(paging, found.total, found.rows, [&](const auto& object) {
    nlohmann::json row = nlohmann::json::object();
    row.emplace("id", object.id);
    row.emplace("name", object.name);
    // Objects without a price show "-" instead of a number.
    row.emplace("price", object.price_cents ? money_json(*object.price_cents, Wire::kNumber)
                                            : nlohmann::json("-"));
    row.emplace("configured", configured.contains(object.id));
    return row;
  });
}

}  // namespace korva::server::commission
