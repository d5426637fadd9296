#pragma once
// FrontendState: the one shared state of the interface resource service.
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "frontend/asset_table.hpp"

namespace korva::frontend {

// An installed interface package that answers requests instead of the built-in table.
struct HotSource {
  std::string version;
  std::filesystem::path dir;  // the hot-update root joined with the version

  bool operator==(const HotSource&) const = default;
};

class FrontendState {
 public:
  FrontendState(std::string builtin_version, std::filesystem::path hot_root,
                const AssetTable& builtin_assets, std::optional<HotSource> active);

  FrontendState(const FrontendState&) = delete;
  FrontendState& operator=(const FrontendState&) = delete;

  [[nodiscard]] const std::string& builtin_version() const { return builtin_version_; }
  [[nodiscard]] const std::filesystem::path& hot_root() const { return hot_root_; }
  [[nodiscard]] const AssetTable& builtin_assets() const { return builtin_assets_; }

  // A copy of the active hot source; the lock is held only for the copy.
  [[nodiscard]] std::optional<HotSource> active() const;
  // Replaces the active hot source (after an install; nothing after a rollback).
  void set_active(std::optional<HotSource> source);
  // The active hot source's version, else the built-in version.
  [[nodiscard]] std::string current_version() const;

 private:
  const std::string builtin_version_;
  const std::filesystem::path hot_root_;
  const AssetTable& builtin_assets_;
  mutable std::mutex mutex_;
  std::optional<HotSource> active_;
};

}  // namespace korva::frontend
