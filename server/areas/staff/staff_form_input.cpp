/*
 * Turns the posted staff form into a StaffInput, checking each field and throwing on the first one
 * that breaks its rule. Fields the repository writes go into StaffFields, while the typed password
 * and the permission list are kept apart for the handler to check.
 */
#include "areas/staff/staff_form_input.hpp"

#include "core/api_error.hpp"
#include "core/validate.hpp"

namespace korva::server::staff {
StaffInput read_staff_form(const Fields& in) {
  StaffInput out;
  auto& f = out.fields;
  f.name = in.required_text("name", TextRule{.max_chars = kNameMax, .label = "员工姓名"});
  f.avatar = in.image_url("avatar", "头像");
  f.mobile = in.text("mobile", TextRule{.max_chars = 32, .label = "手机号"}).value_or("");
  if (!f.mobile.empty() && !is_mobile(f.mobile)) throw invalid("请输入正确的11位手机号");
  // A `job_id` that is 0 or absent leaves job_id empty, meaning no job; only a positive value is
  // kept.
  const auto job = in.integer("job_id", IntRule{.min = 0, .label = "岗位"}).value_or(0);
  if (job > 0) f.job_id = job;
  f.status = in.flag("status").value_or(true) ? kActive : kDisabled;
  // The password is read untrimmed, so spaces count as typed characters.
  out.password = in.text("password", TextRule{.max_chars = 64, .trim = false, .label = "登录密码"})
                     .value_or("");
  if (!out.password.empty()) {
    const auto length = utf8_length(out.password);
    if (length < kPasswordMin || length > kPasswordMax) throw invalid("登录密码长度应为6-20位");
  }
  out.permissions = in.text_list("permissions", ListRule{.max_items = 200, .label = "权限"},
                                 TextRule{.max_chars = 64, .label = "权限"});
  return out;
}

}  // namespace korva::server::staff
