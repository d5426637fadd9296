/*
 * Parses the submitted points rules first, then overwrites the store's saved rules in one write
 * transaction and answers with a null body.
 */
#include "areas/points/points.hpp"
#include "areas/points/points_rules.hpp"
#include "db/database.hpp"

namespace korva::server::points {

nlohmann::json form(Ctx& ctx) {
  const auto rules = read_rules_form(ctx.in());
  WriteTx tx(ctx.db(), ctx.dialect());
  write_rules(tx.sql(), ctx.store(), rules, ctx.now());
  tx.commit();
  return nullptr;
}

}  // namespace korva::server::points
