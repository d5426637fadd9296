#pragma once
// Member and grade records as the interface reads them. Mobile numbers are masked for
// callers without `member:phone`: the server never hands out a number the caller may not see.
#include <nlohmann/json.hpp>
#include <string>

#include "areas/member/grade_repo.hpp"
#include "areas/member/member_repo.hpp"
#include "core/context.hpp"

namespace korva::server::member {

inline constexpr const char* kPhoneKey = "member:phone";
inline constexpr const char* kMaskedMobile = "****";

bool may_see_mobile(const Ctx& ctx);
// The mobile as this caller may see it; an empty mobile stays empty ("未绑定手机号").
std::string shown_mobile(const std::string& mobile, bool may_see);

nlohmann::json member_json(const Ctx& ctx, const MemberRow& row, bool may_see);
nlohmann::json grade_json(const GradeRecord& grade);

}  // namespace korva::server::member
