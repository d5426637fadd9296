#include "areas/account/account.hpp"
#include "areas/store/store_repo.hpp"

namespace korva::server::account {

// Brand administrators see every store of the brand (main store first); anyone else sees
// only the store they work in.
nlohmann::json brand_stores(Ctx& ctx) {
  nlohmann::json rows = nlohmann::json::array();
  if (ctx.caller().is_brand_admin()) {
    for (const auto& row : store::list_brand(ctx.db(), ctx.store().brand()))
      rows.push_back(store::branch_row_json(row));
  } else if (const auto row = store::load(ctx.db(), ctx.store())) {
    rows.push_back(store::branch_row_json(*row));
  }
  return rows;
}

}  // namespace korva::server::account
