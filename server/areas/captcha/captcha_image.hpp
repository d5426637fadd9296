#pragma once
// The picture of a captcha: the digits drawn rotated, shifted and waved over noise.
#include <string>
#include <string_view>

#include "korva/result.hpp"

namespace korva::server::captcha {

inline constexpr int kWidth = 120;
inline constexpr int kHeight = 40;

// PNG bytes showing `digits` (characters '0'-'9').
korva::Result<std::string> render_digits(std::string_view digits);

}  // namespace korva::server::captcha
