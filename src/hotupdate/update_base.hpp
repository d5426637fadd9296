#pragma once
// Which addresses the updater fetches and which it may fetch.
#include <string>
#include <string_view>

#include "app/env.hpp"
#include "korva/result.hpp"

namespace korva::hotupdate {

// <update base>/frontend/latest.json (the update base as app::update_base computes it).
std::string manifest_url(const app::Environment& env);

// True while KORVA_DESKTOP_UPDATE_BASE is set to a UTF-8 value (any value, even empty):
// only then may plain http addresses be fetched.
bool http_allowed(const app::Environment& env);

// "https://" addresses pass; "http://" ones only when http_allowed(); the prefixes are
// compared exactly. Otherwise "更新地址必须使用 https：<url>".
Status check_scheme(std::string_view url, const app::Environment& env);

}  // namespace korva::hotupdate
