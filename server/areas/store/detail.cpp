/*
 * Returns the caller's store record as JSON, or a not-found error when no row matches its store
 * and brand.
 */
#include "areas/store/store.hpp"
#include "areas/store/store_repo.hpp"
#include "core/api_error.hpp"

namespace korva::server::store {

nlohmann::json detail(Ctx& ctx) {
  const auto row = load(ctx.db(), ctx.store());
  if (!row) throw not_found("门店不存在");
  return record_json(*row);
}

}  // namespace korva::server::store
