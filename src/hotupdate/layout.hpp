#pragma once
// The hot-update root: current.json (the version marker), one folder per installed
// version, and <version>.tmp staging folders of installs in progress or left by failed ones.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "korva/result.hpp"

namespace korva::hotupdate {

inline constexpr std::string_view kStagingSuffix = ".tmp";

// {"installed_at": <seconds>, "version": <version>} pretty-printed with two-space indent,
// keys sorted, no final newline. Fails with the JSON writer's text (e.g. invalid UTF-8).
Result<std::string> marker_text(std::string_view version, std::uint64_t installed_at);

// The version.json written for a package that brings none: {"version": <version>}.
Result<std::string> version_file_text(std::string_view version);

// Seconds since the Unix epoch, 0 when the clock reads earlier.
std::uint64_t unix_seconds_now();

// Replaces the whole file with the text: written beside it, then renamed over it, so a
// reader (or a crash) never meets a half-written file. Fails with the system's text.
Status replace_file(const std::filesystem::path& file, std::string_view text);

}  // namespace korva::hotupdate
