#include "core/validate.hpp"

#include "core/api_error.hpp"

namespace korva::server {

bool is_mobile(std::string_view text) {
  if (text.size() != 11 || text[0] != '1' || text[1] < '3' || text[1] > '9') return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool is_link_url(std::string_view url) {
  for (const char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\' || byte < 0x20 || byte == 0x7f) return false;
  }
  for (const std::string_view scheme : {"https://", "http://"}) {
    if (url.starts_with(scheme)) {
      const auto host = url.substr(scheme.size());
      return !host.empty() && host.front() != '/';
    }
  }
  return url.starts_with('/') && !url.starts_with("//");
}

std::string required_mobile(const Fields& in, std::string_view key) {
  auto mobile = in.required_text(key, TextRule{.max_chars = 32, .label = "手机号"});
  if (!is_mobile(mobile)) throw invalid("请输入正确的11位手机号");
  return mobile;
}

std::string required_password(const Fields& in, std::string_view key, std::string_view label) {
  auto password = in.text(key, TextRule{.max_chars = 64, .trim = false, .label = label});
  if (!password || password->empty()) throw invalid(std::string(label) + "不能为空");
  const auto length = utf8_length(*password);
  if (length < kPasswordMin || length > kPasswordMax)
    throw invalid(std::string(label) + "长度应为6-20位");
  return std::move(*password);
}

}  // namespace korva::server
