#include "areas/product/product_form_input.hpp"

#include "core/api_error.hpp"
#include "core/validate.hpp"

namespace korva::server::product {
namespace {

constexpr std::int64_t kIntegralLimit = 999'999'999;
constexpr std::size_t kMaxImages = 50;

// URL strings; upload records carrying `url` are taken too.
std::vector<std::string> read_images(const Fields& in) {
  const auto& raw = in.raw();
  const auto it = raw.find("images");
  if (it == raw.end() || it->is_null()) return {};
  if (!it->is_array()) throw invalid("参数 images 应为数组");
  nlohmann::json urls = nlohmann::json::array();
  for (const auto& element : *it) {
    urls.push_back(element.is_object() && element.contains("url") ? element["url"] : element);
  }
  const Fields flat(nlohmann::json{{"images", urls}});
  auto list = flat.text_list("images", ListRule{.max_items = kMaxImages, .label = "产品图片"},
                             TextRule{.max_chars = 500});
  std::vector<std::string> out;
  for (auto& url : *list) {
    if (url.empty()) continue;
    if (!is_link_url(url)) throw invalid("产品图片应为 http(s) 图片地址");
    out.push_back(std::move(url));
  }
  return out;
}

}  // namespace

ProductFields read_product_form(const Fields& in) {
  ProductFields f;
  f.type = static_cast<int>(in.required_integer(
      "type", IntRule{.min = kTypeProduct, .max = kTypeService, .label = "类型"}));
  f.name = in.required_text("name", TextRule{.max_chars = 30, .label = "产品名称"});
  f.bar_code = in.text("bar_code", TextRule{.max_chars = 30, .label = "产品条码"}).value_or("");
  f.category_id = in.id("category_id", "产品分类");
  f.subtitle = in.text("subtitle", TextRule{.max_chars = 100, .label = "副标题"}).value_or("");
  f.images = read_images(in);
  f.unit = in.text("unit", TextRule{.max_chars = 20, .label = "单位"}).value_or("");
  f.price_cents = in.money("price", MoneyRule{.label = "产品价格"}).value_or(0);
  f.member_price_cents = in.money("member_price", MoneyRule{.label = "会员价"}).value_or(0);
  f.cost_price_cents = in.money("cost_price", MoneyRule{.label = "成本价"}).value_or(0);
  f.original_price_cents = in.money("original_price", MoneyRule{.label = "划线价"}).value_or(0);
  f.remark = in.text("remark", TextRule{.max_chars = 500, .multiline = true, .label = "备注"})
                 .value_or("");
  f.content =
      in.text("content",
              TextRule{.max_chars = 50'000, .trim = false, .multiline = true, .label = "详情"})
          .value_or("");
  f.online = in.flag("online").value_or(false);
  f.integral_switch = in.flag("integral_switch").value_or(false);
  f.integral = in.integer("integral", IntRule{.min = 0, .max = kIntegralLimit, .label = "积分价格"})
                   .value_or(0);
  return f;
}

}  // namespace korva::server::product
