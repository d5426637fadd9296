#include "areas/member/member.hpp"
#include "areas/member/member_json.hpp"

namespace korva::server::member {

// `base` true: the plain list (id, name) of the grade choices; else full records.
nlohmann::json grade_list(Ctx& ctx) {
  const bool base = ctx.in().flag("base").value_or(false);
  nlohmann::json out = nlohmann::json::array();
  for (const auto& grade : list_grades(ctx.db(), ctx.brand(), !base)) {
    out.push_back(base ? nlohmann::json{{"id", grade.id}, {"name", grade.name}}
                       : grade_json(grade));
  }
  return out;
}

}  // namespace korva::server::member
