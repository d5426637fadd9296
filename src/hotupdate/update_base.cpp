/*
 * Derives the manifest address from the update base and gates fetched URLs: https always passes,
 * and plain http passes only while the update-base variable is present.
 */
#include "hotupdate/update_base.hpp"

#include "app/config.hpp"

namespace korva::hotupdate {

std::string manifest_url(const app::Environment& env) {
  return app::update_base(env) + "/frontend/latest.json";
}

bool http_allowed(const app::Environment& env) { return env.get(app::kEnvUpdateBase).has_value(); }

Status check_scheme(std::string_view url, const app::Environment& env) {
  if (url.starts_with("https://")) return ok_status();
  if (url.starts_with("http://") && http_allowed(env)) return ok_status();
  return prefixed("更新地址必须使用 https：", url);
}

}  // namespace korva::hotupdate
