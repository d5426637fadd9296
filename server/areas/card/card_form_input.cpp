/*
 * Turns the posted card form into CardFields, throwing at the first field that breaks its rule.
 * read_card_form reads the keys every type shares, then branches on the type: a stored-value card
 * reads its amounts and grade, and every other type reads its item list through read_items.
 * read_items reads each entry with read_item and refuses an empty list or a repeated product. An
 * all-purpose card also needs its total uses, and a duration card has its validity forced to
 * limited before the days are read.
 */
#include "areas/card/card_form_input.hpp"

#include <set>

#include "core/api_error.hpp"

namespace korva::server::card {
namespace {

// An item of the content list: `product_id` (or `id`, as the list returns it), `number`,
// `number_type`.
CardItem read_item(const Fields& in, int type) {
  CardItem item;
  // An entry may name its product as `product_id` or, as the list output writes it, `id`;
  // `product_id` wins when both keys are present.
  const auto product_id = in.has("product_id") ? in.required_id("product_id", "卡项内容")
                                               : in.required_id("id", "卡项内容");
  item.product_id = product_id;
  const IntRule uses{.min = 1, .max = kUsesMax, .label = "次数"};
  switch (type) {
    case kCount:
      item.number = in.required_integer("number", uses);
      break;
    case kUniversal:
      // Uses taken from the card's total per consumption of the item; "1" unless typed.
      item.number =
          in.integer("number", IntRule{.min = 1, .max = kUsesMax, .label = "每次消费扣除次数"})
              .value_or(1);
      break;
    // Only duration cards reach this branch: the type is checked to lie between kCount and
    // kDuration, and read_items is never called for stored-value cards.
    default: {
      const auto number_type =
          in.integer("number_type",
                     IntRule{.min = kCounted, .max = kUnlimited, .label = "次数类型"})
              .value_or(kCounted);
      item.number_type = static_cast<int>(number_type);
      // An unlimited item stores number 0 and never reads `number`, so any posted value for it is
      // ignored.
      item.number = item.number_type == kUnlimited ? 0 : in.required_integer("number", uses);
      break;
    }
  }
  return item;
}

std::vector<CardItem> read_items(const Fields& in, int type) {
  const auto list = in.objects("products", ListRule{.max_items = kItemsMax, .label = "卡项内容"});
  // A missing key and an empty list are refused alike, because every card that is not stored-value
  // needs at least one item.
  if (!list || list->empty()) throw invalid("请选择卡项内容");
  std::vector<CardItem> items;
  std::set<std::int64_t> seen;
  for (const auto& entry : *list) {
    auto item = read_item(entry, type);
    // insert reports false in .second when the product id is already in the set, so a second entry
    // naming the same product rejects the whole form.
    if (!seen.insert(item.product_id).second) throw invalid("卡项内容中有重复的项目");
    items.push_back(std::move(item));
  }
  return items;
}

}  // namespace

CardFields read_card_form(const Fields& in) {
  CardFields f;
  f.type = static_cast<int>(
      in.required_integer("type", IntRule{.min = kCount, .max = kDuration, .label = "卡项类型"}));
  f.name = in.required_text("name", TextRule{.max_chars = kNameMax, .label = "卡项名称"});
  const auto price = in.money("price", MoneyRule{.label = "售价"});
  if (!price) throw invalid("请输入售价");
  f.price_cents = *price;

  // Only the keys of the chosen type are read; the rest keep their CardFields defaults, so a count
  // card keeps charge_cents 0 and no grade_id.
  if (f.type == kStored) {
    const auto charge =
        in.money("charge_money", MoneyRule{.max_cents = kStoredMaxCents, .label = "储值金额"});
    if (!charge) throw invalid("请输入储值金额");
    f.charge_cents = *charge;
    f.gift_cents =
        in.money("gift_money", MoneyRule{.max_cents = kStoredMaxCents, .label = "赠送金额"})
            .value_or(0);
    // The grade is optional here; whether it exists in the brand is checked later by the form
    // handler.
    f.grade_id = in.id("grade_id", "等级折扣");
  } else {
    f.items = read_items(in, f.type);
  }
  if (f.type == kUniversal) {
    const auto total = in.integer("products_count",
                                  IntRule{.min = 1, .max = kUsesMax, .label = "包含项目的总次数"});
    if (!total) throw invalid("请输入包含项目的总次数");
    f.products_count = *total;
  }

  // A duration card never reads `valid_type`; it is always kLimited, which makes `valid_days`
  // required below.
  f.valid_type = f.type == kDuration
                     ? kLimited
                     : static_cast<int>(in.integer("valid_type", IntRule{.min = kPermanent,
                                                                         .max = kLimited,
                                                                         .label = "有效期"})
                                            .value_or(kPermanent));
  if (f.valid_type == kLimited) {
    const auto days = in.integer("valid_days", IntRule{.max = kValidDaysMax, .label = "有效天数"});
    // Zero and negative days are refused here with the same message as a missing value.
    if (!days || *days <= 0) throw invalid("请输入有效天数");
    f.valid_days = *days;
  }
  f.remark =
      in.text("remark", TextRule{.max_chars = kRemarkMax, .multiline = true, .label = "备注"})
          .value_or("");
  f.sort = in.integer("sort", IntRule{.min = 0, .max = kSortMax, .label = "排序"}).value_or(0);
  return f;
}

}  // namespace korva::server::card
