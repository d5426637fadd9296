#pragma once
// The client self-update: check the manifest at <update base>/updater/latest.json, then
// download, verify and install the build for this platform.
#include <atomic>
#include <filesystem>
#include <optional>
#include <string>

#include "app/env.hpp"
#include "korva/result.hpp"
#include "selfupdate/events.hpp"
#include "selfupdate/manifest.hpp"

namespace korva::selfupdate {

struct UpdaterSettings {
  std::string current_version;
  std::string platform;             // e.g. "linux-x86_64"
  std::string default_endpoint;     // used unless KORVA_DESKTOP_UPDATE_BASE is set
  std::string public_key;           // base64 text of the minisign public-key file
  std::filesystem::path installed;  // the executable to replace
};

inline constexpr std::string_view kUpToDate = "当前已是最新版本";
inline constexpr std::string_view kBusy = "客户端更新正在进行中";

class Updater {
 public:
  Updater(const app::Environment& env, UpdaterSettings settings);

  // The manifest address in use.
  [[nodiscard]] std::string manifest_url() const;

  // Nothing when no newer build for this platform is offered (also when the manifest is 404).
  Result<std::optional<OfferedUpdate>> check() const;

  // Checks again and installs the offered build, recording events under `token`. Fails with
  // kUpToDate when nothing newer is offered and with kBusy while another run is going on.
  Status download_and_install(const std::string& token);

  [[nodiscard]] const EventLog& events() const { return events_; }

 private:
  Status run(const std::string& token);

  const app::Environment& env_;
  UpdaterSettings settings_;
  EventLog events_;
  std::atomic<bool> busy_{false};
};

}  // namespace korva::selfupdate
