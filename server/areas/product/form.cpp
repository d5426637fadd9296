#include "areas/product/category_repo.hpp"
#include "areas/product/product.hpp"
#include "areas/product/product_repo.hpp"
#include "areas/product/stock_ledger.hpp"
#include "core/api_error.hpp"
#include "db/database.hpp"

namespace korva::server::product {
namespace {

constexpr std::size_t kMaxImages = 50;
constexpr std::int64_t kStockLimit = 999'999'999;
constexpr const char* kAdjustRemark = "修改商品资料时调整库存";

// Empty, an http(s) address or a path on this server ("/uploads/…").
bool acceptable_url(const std::string& url) {
  return url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0 ||
         (url.rfind('/', 0) == 0 && url.rfind("//", 0) != 0);
}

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
    if (!acceptable_url(url)) throw invalid("产品图片应为 http(s) 图片地址");
    out.push_back(std::move(url));
  }
  return out;
}

// The whole record: the interface leaves out keys whose value is empty (0, "", an empty
// list), so a missing key means that empty value, never "keep what is stored".
ProductFields read_fields(const Fields& in) {
  ProductFields f;
  f.type = static_cast<int>(
      in.required_integer("type", IntRule{.min = kTypeProduct, .max = kTypeService, .label = "类型"}));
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
  f.remark = in.text("remark", TextRule{.max_chars = 500, .multiline = true, .label = "备注"}).value_or("");
  f.content = in.text("content", TextRule{.max_chars = 50'000, .trim = false, .multiline = true, .label = "详情"})
                  .value_or("");
  f.online = in.flag("online").value_or(false);
  f.integral_switch = in.flag("integral_switch").value_or(false);
  f.integral = in.integer("integral", IntRule{.min = 0, .max = kStockLimit, .label = "积分价格"}).value_or(0);
  return f;
}

// Moves the item's stock to `target` through the ledger: an inbound or outbound movement
// for the difference, none when there is none.
void set_stock(Ctx& ctx, std::int64_t id, std::int64_t target, std::string_view sub_in, std::string_view sub_out,
               const ProductFields& f) {
  const auto current = product_stock(ctx.db(), ctx.store(), id).value_or(0);
  const std::int64_t difference = target - current;
  if (difference == 0) return;
  StockEntry entry;
  entry.direction = difference > 0 ? Direction::kIn : Direction::kOut;
  entry.sub_type = std::string(difference > 0 ? sub_in : sub_out);
  entry.occurred_at = ctx.now();
  entry.operator_id = ctx.caller().account_id();
  entry.remark = sub_in == kStockInit ? "" : kAdjustRemark;
  entry.source_type = "product";
  entry.source_id = id;
  entry.lines.push_back({.product_id = id,
                         .quantity = difference > 0 ? difference : -difference,
                         .price_cents = f.cost_price_cents});
  post_stock(ctx.db(), ctx.store(), entry, ctx.now(), ctx.caller().timezone());
}

}  // namespace

nlohmann::json form(Ctx& ctx) {
  const auto& in = ctx.in();
  const auto id = in.id("id", "商品");
  const auto fields = read_fields(in);
  const auto stock = in.integer("stock", IntRule{.min = -kStockLimit, .max = kStockLimit, .label = "库存"}).value_or(0);
  if (!id && stock < 0) throw invalid("初始化库存不能小于 0");

  auto& sql = ctx.db();
  const auto store = ctx.store();
  WriteTx tx(sql, ctx.dialect());
  if (fields.category_id && !category_exists(sql, store, *fields.category_id)) throw not_found("商品分类不存在");
  std::int64_t saved = 0;
  if (id) {
    if (!update_product(sql, store, *id, fields, ctx.now())) throw not_found("商品不存在");
    saved = *id;
    // A service keeps no stock: the form has no stock field for it.
    if (fields.type == kTypeProduct) set_stock(ctx, saved, stock, kStockOtherIn, kStockOtherOut, fields);
  } else {
    saved = insert_product(sql, store, fields, ctx.now());
    if (fields.type == kTypeProduct) set_stock(ctx, saved, stock, kStockInit, kStockOtherOut, fields);
  }
  tx.commit();
  return {{"id", saved}};
}

}  // namespace korva::server::product
