#pragma once
// The application configuration, fixed at build time, and the values derived from it and the
// environment (update base, data directories).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/env.hpp"

namespace korva::app {

struct WindowConfig {
  std::string label;
  std::string url;
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  bool centered = false;
};

struct AppConfig {
  std::string product_name;
  std::string executable_name;
  std::string version;
  std::string identifier;
  std::string description;
  // The update server's base address (https, path /desktop), used when
  // KORVA_DESKTOP_UPDATE_BASE does not replace it.
  std::string default_update_base;
  // The shell self-update endpoint on the update server.
  std::string self_update_endpoint;
  WindowConfig main_window;
};

// The configuration of this build.
const AppConfig& app_config();

// "linux-" + the processor architecture the shell was built for, e.g. "linux-x86_64".
std::string platform_name();

// The effective update base: KORVA_DESKTOP_UPDATE_BASE with every trailing "/" removed when
// that leaves a non-empty text, else `default_base`. Read at every call.
std::string update_base(const Environment& env, std::string_view default_base);
inline std::string update_base(const Environment& env) {
  return update_base(env, app_config().default_update_base);
}

// The application data directory: $XDG_DATA_HOME (when absolute) or $HOME/.local/share, joined
// with the application identifier; nothing when neither can be determined.
std::optional<std::filesystem::path> app_data_dir(const Environment& env,
                                                  std::string_view identifier);

// The hot-update root: the application data directory joined with "frontend"; without one,
// the temporary directory (TMPDIR, else /tmp) joined with "frontend".
std::filesystem::path hot_update_root(const Environment& env, std::string_view identifier);

}  // namespace korva::app
