/*
 * Reads the product form into ProductFields, checking each key through the Fields readers, which
 * throw on a value that breaks its rule. Only type and name are required. Every other left-out key
 * takes its empty value: "", no category, no images, 0 cents, off or 0 points.
 */
#include "areas/product/product_form_input.hpp"

#include "core/api_error.hpp"
#include "core/validate.hpp"

namespace korva::server::product {
namespace {

constexpr std::int64_t kIntegralLimit = 999'999'999;
constexpr std::size_t kMaxImages = 50;

}  // namespace

ProductFields read_product_form(const Fields& in) {
  ProductFields f;
  f.type = static_cast<int>(in.required_integer(
      "type", IntRule{.min = kTypeProduct, .max = kTypeService, .label = "类型"}));
  f.name = in.required_text("name", TextRule{.max_chars = 30, .label = "产品名称"});
  f.bar_code = in.text("bar_code", TextRule{.max_chars = 30, .label = "产品条码"}).value_or("");
  f.category_id = in.id("category_id", "产品分类");
  f.subtitle = in.text("subtitle", TextRule{.max_chars = 100, .label = "副标题"}).value_or("");
  // At most 50 image URLs are accepted.
  f.images = in.image_urls("images", kMaxImages, "产品图片");
  f.unit = in.text("unit", TextRule{.max_chars = 20, .label = "单位"}).value_or("");
  f.price_cents = in.money("price", MoneyRule{.label = "产品价格"}).value_or(0);
  f.member_price_cents = in.money("member_price", MoneyRule{.label = "会员价"}).value_or(0);
  f.cost_price_cents = in.money("cost_price", MoneyRule{.label = "成本价"}).value_or(0);
  f.original_price_cents = in.money("original_price", MoneyRule{.label = "划线价"}).value_or(0);
  f.remark = in.text("remark", TextRule{.max_chars = 500, .multiline = true, .label = "备注"})
                 .value_or("");
  // Unlike the other texts, the details keep their leading and trailing whitespace and may span
  // lines, up to 50,000 characters.
  f.content =
      in.text("content",
              TextRule{.max_chars = 50'000, .trim = false, .multiline = true, .label = "详情"})
          .value_or("");
  f.online = in.flag("online").value_or(false);
  f.integral_switch = in.flag("integral_switch").value_or(false);
  // The points price runs from 0 to 999,999,999.
  f.integral = in.integer("integral", IntRule{.min = 0, .max = kIntegralLimit, .label = "积分价格"})
                   .value_or(0);
  return f;
}

}  // namespace korva::server::product
