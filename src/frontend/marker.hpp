#pragma once
// Reading the version marker `current.json` of the hot-update root and the built-in
// `version.json`.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "frontend/asset_table.hpp"
#include "frontend/frontend_state.hpp"

namespace korva::frontend {

inline constexpr std::string_view kMarkerFile = "current.json";

// The `version` string member of a JSON object text; nothing for anything else (not JSON,
// not an object, `version` missing or not a string). Other members are ignored.
std::optional<std::string> parse_version_member(std::string_view json_text);

// True when `version` can name one directory under the hot-update root: not empty, not "."
// or "..", no "/" and no NUL.
bool is_usable_version_dir_name(std::string_view version);

// The built-in version: `version` of the entry "/version.json", else "0".
std::string read_builtin_version(const AssetTable& table);

// The hot source named by `current.json` in `hot_root`, when the marker is valid UTF-8 JSON
// with a usable `version` and that version's directory holds a regular `index.html`.
std::optional<HotSource> read_hot_source(const std::filesystem::path& hot_root);

}  // namespace korva::frontend
