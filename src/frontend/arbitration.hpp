#pragma once
// The start-up choice between the built-in interface and an installed hot source.
#include <filesystem>
#include <optional>
#include <string>

#include "app/log.hpp"
#include "frontend/asset_table.hpp"
#include "frontend/frontend_state.hpp"

namespace korva::frontend {

struct SourceChoice {
  std::string builtin_version;
  std::optional<HotSource> active;  // nothing: the built-in table answers
};

// Reads both versions, logs the outcome and returns the choice. Changes nothing on disk.
SourceChoice choose_source(const AssetTable& builtin, const std::filesystem::path& hot_root,
                           app::LogSink& log);

}  // namespace korva::frontend
