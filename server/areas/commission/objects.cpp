/*
 * Resolves the four kinds of commission objects to one shape of id, name, price and unit cost.
 * Products and services come from the product table, cards from the card table, and quick payments
 * from a single built-in entry. find_object checks one object by kind and id, object_page lists
 * one kind page by page, and missing_message gives the 404 text for each kind. find_item looks up
 * a product row without knowing its kind and reports which kind it is.
 */
#include "areas/commission/objects.hpp"

#include "areas/card/card_repo.hpp"
#include "areas/commission/rule_repo.hpp"
#include "areas/product/product_repo.hpp"

namespace korva::server::commission {
namespace {

constexpr const char* kQuickPaymentsName = "快速消费";

}  // namespace

std::optional<Item> find_item(soci::session& sql, const StoreScope& store, std::int64_t id) {
  const auto row = product::find_product(sql, store, id);
  if (!row) return std::nullopt;
  // Any product-table row whose type is not the product type counts as a service.
  const int kind = row->fields.type == product::kTypeProduct ? kProducts : kServices;
  return Item{kind,
              {row->id, row->fields.name, row->fields.price_cents, row->fields.cost_price_cents}};
}

std::optional<ObjectInfo> find_object(soci::session& sql, const StoreScope& store, int type,
                                      std::int64_t id) {
  switch (type) {
    case kProducts:
    case kServices: {
      const auto row = product::find_product(sql, store, id);
      const int wanted = type == kProducts ? product::kTypeProduct : product::kTypeService;
      // A product asked for as a service, or the reverse, is treated as missing.
      if (!row || row->fields.type != wanted) return std::nullopt;
      return ObjectInfo{row->id, row->fields.name, row->fields.price_cents,
                        row->fields.cost_price_cents};
    }
    case kQuickPayments:
      if (id != kQuickPaymentsId) return std::nullopt;
      // Quick payments have no price and no cost, so the price is left empty and the cost is 0.
      return ObjectInfo{kQuickPaymentsId, kQuickPaymentsName, std::nullopt, 0};
    case kCards: {
      const auto row = card::find_card(sql, store, id);
      if (!row) return std::nullopt;
      return ObjectInfo{row->id, row->fields.name, row->fields.price_cents, 0};
    }
    default:
      return std::nullopt;
  }
}

ObjectPage object_page(Database& db, soci::session& sql, const StoreScope& store, int type,
                       const std::string& words, std::int64_t page, std::int64_t page_size) {
  ObjectPage out;
  if (type == kProducts || type == kServices) {
    product::ProductFilter filter;
    filter.type = type == kProducts ? product::kTypeProduct : product::kTypeService;
    filter.words = words;
    filter.page = page;
    filter.page_size = page_size;
    const auto found = product::list_products(db, sql, store, filter);
    for (const auto& row : found.rows) {
      out.rows.push_back(
          {row.id, row.fields.name, row.fields.price_cents, row.fields.cost_price_cents});
    }
    out.total = found.total;
  } else if (type == kCards) {
    card::CardFilter filter;
    filter.keywords = words;
    filter.page = page;
    filter.page_size = page_size;
    const auto found = card::list_cards(sql, store, filter);
    for (const auto& row : found.rows)
      out.rows.push_back({row.id, row.fields.name, row.fields.price_cents, 0});
    out.total = found.total;
  } else if (type == kQuickPayments) {
    // The single quick-payment entry appears only on page 1; later pages are empty while the total
    // stays 1.
    if (page == 1) out.rows.push_back(*find_object(sql, store, type, kQuickPaymentsId));
    out.total = 1;
  }
  return out;
}

std::string missing_message(int type) {
  switch (type) {
    case kProducts:
      return "商品不存在";
    case kServices:
      return "服务项目不存在";
    case kCards:
      return "会员卡不存在";
    // Quick payments and unknown kinds share the generic message.
    default:
      return "提成对象不存在";
  }
}

}  // namespace korva::server::commission
