/*
 * Supplies the store's payment methods to the trade screens, falling back to a fixed default list.
 */
#include "areas/common/common.hpp"
#include "areas/store/store_settings.hpp"

namespace korva::server::common {

nlohmann::json default_payment_types() {
  return nlohmann::json::array({{{"id", 1}, {"name", "现金"}},
                                {{"id", 2}, {"name", "微信"}},
                                {{"id", 3}, {"name", "扫码收款"}},
                                {{"id", 4}, {"name", "支付宝"}},
                                {{"id", 5}, {"name", "银行卡"}}});
}

nlohmann::json config(Ctx& ctx) {
  auto payment_types = store::get_setting(ctx.db(), ctx.store(), "payment_types");
  // A stored value that is missing or is not an array is replaced by the defaults, so the answer
  // always holds an array.
  if (!payment_types || !payment_types->is_array()) payment_types = default_payment_types();
  return {{"payment_types", *payment_types}};
}

}  // namespace korva::server::common
