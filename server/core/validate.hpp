#pragma once
// Rules shared by several areas: mainland mobile numbers, login passwords and links.
#include <string>
#include <string_view>

#include "core/fields.hpp"

namespace korva::server {

inline constexpr std::size_t kPasswordMin = 6;
inline constexpr std::size_t kPasswordMax = 20;

// "1", then 3 to 9, then nine digits.
bool is_mobile(std::string_view text);

// The key holds a valid mobile number; else "请输入正确的11位手机号" (or "手机号不能为空").
std::string required_mobile(const Fields& in, std::string_view key = "mobile");

// 6 to 20 characters, kept exactly as typed (no trimming).
std::string required_password(const Fields& in, std::string_view key, std::string_view label);

// A link a record may store (a picture, an avatar): an http(s) address with a host, or a
// path on this server ("/uploads/…", not "//host"). Backslashes, which browsers read as
// slashes (/\host/x leads to another host), and control characters are refused anywhere.
bool is_link_url(std::string_view url);

}  // namespace korva::server
