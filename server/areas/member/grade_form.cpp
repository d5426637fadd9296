/*
 * Creates or edits a member grade from request fields. read_grade checks and normalises the
 * fields. grade_form then checks the linked items against the brand, rejects a name used by
 * another grade, and inserts or updates inside one write transaction. An id in the request means
 * edit. Without one, a new grade is made, and its id is answered either way.
 */
#include <set>

#include "areas/member/item_lookup.hpp"
#include "areas/member/member.hpp"
#include "areas/member/member_json.hpp"
#include "core/api_error.hpp"
#include "db/database.hpp"

namespace korva::server::member {
namespace {

constexpr std::int64_t kMinDiscount = 10;   // 0.1 折, per-mille
constexpr std::int64_t kMaxDiscount = 990;  // 9.9 折
constexpr std::size_t kMaxItems = 1000;

GradeRecord read_grade(const Fields& in) {
  GradeRecord grade;
  grade.name = in.required_text("name", TextRule{.max_chars = 10, .label = "等级名称"});
  grade.has_discount = in.flag("has_discount").value_or(false);
  // The discount is read only when has_discount is set; otherwise it stays empty and is stored as
  // NULL.
  if (grade.has_discount) {
    const auto discount = in.discount("discount");  // per-mille: 8.5 折 -> 850
    if (!discount) throw invalid("请输入等级折扣");
    if (*discount < kMinDiscount || *discount > kMaxDiscount)
      throw invalid("等级折扣应在 0.1 到 9.9 折之间");
    grade.discount = *discount;
  }
  grade.fast_consume_discount = in.flag("fast_consume_discount").value_or(false);
  grade.balance_only = in.flag("balance_only").value_or(false);
  grade.item_limit = in.flag("item_limit").value_or(false);
  if (grade.item_limit) {
    const auto ids = in.integer_list(
        "product_ids", ListRule{.max_items = kMaxItems, .label = "折扣项目"}, IntRule{.min = 1});
    // A set drops repeated ids and sorts them, so [5, 3, 5] is stored as [3, 5].
    std::set<std::int64_t> unique;
    if (ids) unique.insert(ids->begin(), ids->end());
    // An absent list and an empty list both end here when item_limit is on.
    if (unique.empty()) throw invalid("请选择享受折扣的项目");
    grade.product_ids.assign(unique.begin(), unique.end());
  }
  grade.remark = in.text("remark", TextRule{.max_chars = 10, .label = "备注"}).value_or("");
  return grade;
}

}  // namespace

nlohmann::json grade_form(Ctx& ctx) {
  const auto& in = ctx.in();
  const auto id = in.id("id", "会员等级");
  auto grade = read_grade(in);
  const auto brand = ctx.brand();
  auto& sql = ctx.db();
  // Compares the number of items found in the brand with the number of distinct ids asked for, so
  // one id not found fails the whole form.
  if (grade.item_limit &&
      items_in_brand(sql, brand, grade.product_ids).size() != grade.product_ids.size()) {
    throw invalid("部分折扣项目不存在或已删除，请重新选择");
  }
  WriteTx tx(sql, ctx.dialect());
  // The grade's own id is excluded so an edit may keep its name; on create 0 is passed.
  if (grade_named(sql, brand, grade.name, id.value_or(0))) throw conflict("等级名称已存在");
  if (id) {
    grade.id = *id;
    // update_grade matches on both id and brand, so an id belonging to another brand reads as
    // missing.
    if (!update_grade(sql, brand, grade, ctx.now())) throw not_found("会员等级不存在");
  } else {
    grade.id = insert_grade(sql, brand, grade, ctx.now());
  }
  tx.commit();
  return {{"id", grade.id}};
}

}  // namespace korva::server::member
