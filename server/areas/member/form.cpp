#include "areas/member/member.hpp"
#include "areas/member/member_json.hpp"
#include "core/api_error.hpp"
#include "core/validate.hpp"
#include "db/database.hpp"

namespace korva::server::member {
namespace {

// Limits of what the server stores; the form types at most 10 characters of name, number
// and remark, the import brings longer ones, and both must be savable through the form.
constexpr std::size_t kNameChars = 50;
constexpr std::size_t kNumberChars = 20;
constexpr std::size_t kRemarkChars = 180;

int read_gender(const Fields& in) {
  const auto& raw = in.raw();
  const auto it = raw.find("gender");
  if (it == raw.end() || it->is_null() || (it->is_string() && it->get<std::string>().empty()))
    return kGenderUnknown;
  if ((it->is_number_integer() && *it == 1) || (it->is_string() && *it == "1")) return kGenderMale;
  if ((it->is_number_integer() && *it == 2) || (it->is_string() && *it == "2"))
    return kGenderFemale;
  throw invalid("性别只能是男或女");
}

void check_taken(soci::session& sql, const BrandScope& brand, const MemberProfile& p,
                 std::int64_t self) {
  if (live_with_mobile(sql, brand, p.mobile, self)) throw conflict("该手机号已是本品牌的会员");
  if (live_with_number(sql, brand, p.number, self)) throw conflict("该会员卡号已被其他会员使用");
}

}  // namespace

// The form sends the whole record: a key left out clears that field. Balances, points and
// cards are not the form's to change.
nlohmann::json form(Ctx& ctx) {
  const auto& in = ctx.in();
  const auto id = in.id("id", "会员");
  if (id && !ctx.caller().holds("member:detail"))
    throw forbidden("没有操作权限：会员详情（member:detail）");
  const auto brand = ctx.brand();
  const bool may_see = may_see_mobile(ctx);

  MemberProfile p;
  p.name = in.required_text("name", TextRule{.max_chars = kNameChars, .label = "会员姓名"});
  p.avatar = in.image_url("avatar", "头像");
  p.gender = read_gender(in);
  const auto mobile = in.text("mobile", TextRule{.max_chars = 32, .label = "手机号"}).value_or("");
  if (id && !may_see && mobile == kMaskedMobile) {
    // The caller saw the number masked and sent the mask back: keep the stored number.
    const auto stored = find(ctx.db(), brand, *id, ctx.now());
    if (!stored || stored->deleted_at) throw not_found("会员不存在或已删除");
    p.mobile = stored->profile.mobile;
  } else {
    p.mobile = required_mobile(in, "mobile");
  }
  p.number =
      in.text("number", TextRule{.max_chars = kNumberChars, .label = "会员卡号"}).value_or("");
  p.birthday = in.date("birthday", "生日");
  p.grade_id = in.id("grade_id", "会员等级");
  p.remark = in.text("remark", TextRule{.max_chars = kRemarkChars, .label = "备注"}).value_or("");

  auto& sql = ctx.db();
  if (p.grade_id && !find_grade(sql, brand, *p.grade_id)) throw not_found("会员等级不存在");
  std::int64_t saved = id.value_or(0);
  try {
    WriteTx tx(sql, ctx.dialect());
    check_taken(sql, brand, p, saved);
    if (id) {
      if (!update(sql, brand, *id, p, ctx.now())) throw not_found("会员不存在或已删除");
    } else {
      saved = insert(sql, ctx.store(), p, ctx.now());
    }
    tx.commit();
  } catch (const soci::soci_error& e) {
    if (is_transient(e)) throw;
    // Another request took the number between the check and the write (PostgreSQL).
    check_taken(sql, brand, p, saved);
    throw;
  }
  return {{"id", saved}};
}

}  // namespace korva::server::member
