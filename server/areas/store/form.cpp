/*
 * Validates the store settings form field by field and writes the result over the store's profile
 * in one update. Each optional text field becomes an empty string when absent, and a missing
 * industry is stored as NULL. Nothing is returned as data.
 */
#include "areas/store/store.hpp"
#include "areas/store/store_repo.hpp"
#include "core/api_error.hpp"
#include "core/validate.hpp"

namespace korva::server::store {
namespace {

// This is the limit on the number of entries image_urls accepts for the store's picture list.
constexpr std::size_t kMaxImages = 5;

}  // namespace

// The form sends the whole record: a key it leaves out clears that field. The balance,
// the id and the main-store flag are not the form's to change.
nlohmann::json form(Ctx& ctx) {
  const auto& in = ctx.in();
  StoreRow row;
  row.name = in.required_text("name", TextRule{.max_chars = 30, .label = "店铺名称"});
  row.avatar = in.image_url("avatar", "头像");
  row.industry_id = in.id("industry_id", "行业");
  // The existence check only runs when an id was sent; an absent industry skips it and is saved as
  // NULL.
  if (row.industry_id && !industry_exists(ctx.db(), *row.industry_id)) throw invalid("请选择行业");
  row.province = in.text("province", TextRule{.max_chars = 20, .label = "省份"}).value_or("");
  row.city = in.text("city", TextRule{.max_chars = 20, .label = "城市"}).value_or("");
  row.area = in.text("area", TextRule{.max_chars = 20, .label = "区县"}).value_or("");
  row.address = in.text("address", TextRule{.max_chars = 50, .label = "门店地址"}).value_or("");
  row.contact_name =
      in.text("contact_name", TextRule{.max_chars = 10, .label = "联系人"}).value_or("");
  row.contact_mobile =
      in.text("contact_mobile", TextRule{.max_chars = 11, .label = "联系电话"}).value_or("");
  // An empty mobile passes, because find_first_not_of on an empty string returns npos.
  if (row.contact_mobile.find_first_not_of("0123456789") != std::string::npos) {
    throw invalid("联系电话只能填写数字");
  }
  row.contact_wechat =
      in.text("contact_wechat", TextRule{.max_chars = 50, .label = "联系微信"}).value_or("");
  row.official_account_qrcode = in.image_url("official_account_qrcode", "公众号二维码");
  row.images = in.image_urls("images", kMaxImages, "门店图片");
  row.introduction =
      in.text("introduction", TextRule{.max_chars = 180, .multiline = true, .label = "门店简介"})
          .value_or("");
  // The update is limited to this store within its brand.
  save_profile(ctx.db(), ctx.store(), row, ctx.now());
  return nullptr;
}

}  // namespace korva::server::store
