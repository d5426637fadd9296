/*
 * Holds the application's fixed settings and helpers that derive the platform name, the update
 * base and data paths from the environment. app_config builds its object once, on the first call,
 * as a function-local static and always returns that same object.
 */
#include "app/config.hpp"

#include "app/build_version.hpp"

#ifndef KORVA_BUILD_ARCH
// When the build does not define the architecture, platform_name gives "linux-unknown".
#define KORVA_BUILD_ARCH "unknown"
#endif

namespace korva::app {

const AppConfig& app_config() {
  static const AppConfig config{
      .product_name = "柯沃掌柜",
      .executable_name = "korva-store-admin",
      .version = build_version(),
      .identifier = "cn.korvanet.storeadmin",
      .description = "柯沃掌柜 桌面客户端",
      .default_update_base = "https://update.korvanet.cn/desktop",
      .self_update_endpoint = "https://update.korvanet.cn/desktop/updater/latest.json",
      .main_window =
          WindowConfig{
              .label = "main",
              .url = "app://localhost/",
              .title = "柯沃掌柜",
              .width = 1440,
              .height = 900,
              .min_width = 1180,
              .min_height = 720,
              .centered = true,
          },
  };
  return config;
}

std::string platform_name() { return std::string("linux-") + KORVA_BUILD_ARCH; }

std::string update_base(const Environment& env, std::string_view default_base) {
  if (auto value = env.get(kEnvUpdateBase)) {
    const std::size_t end = value->find_last_not_of('/');
    if (end != std::string::npos) return value->substr(0, end + 1);
  }
  return std::string(default_base);
}

std::optional<std::filesystem::path> app_data_dir(const Environment& env,
                                                  std::string_view identifier) {
  std::filesystem::path base;
  // XDG_DATA_HOME counts only when it is absolute. Otherwise an absolute HOME gives
  // HOME/.local/share, and with neither there is no data directory.
  if (auto xdg = env.get("XDG_DATA_HOME"); xdg && !xdg->empty() && xdg->front() == '/') {
    base = *xdg;
  } else if (auto home = env.get("HOME"); home && !home->empty() && home->front() == '/') {
    base = std::filesystem::path(*home) / ".local" / "share";
  } else {
    return std::nullopt;
  }
  return base / std::string(identifier);
}

std::filesystem::path hot_update_root(const Environment& env, std::string_view identifier) {
  if (auto data = app_data_dir(env, identifier)) return *data / "frontend";
  // With no data directory, the root is TMPDIR (any non-empty value, absolute or not) or /tmp,
  // with "frontend" directly under it and no identifier.
  std::filesystem::path tmp = "/tmp";
  if (auto value = env.get("TMPDIR"); value && !value->empty()) tmp = *value;
  return tmp / "frontend";
}

}  // namespace korva::app
