#pragma once
// The entry names of a zip archive exactly as stored in its central directory.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korva::hotupdate {

// libzip hands names out as C strings (a NUL inside a name is already gone by then), so
// the installer reads the raw names itself to recognise such entries. Nothing when the
// central directory cannot be found or read; the caller then relies on libzip alone.
std::optional<std::vector<std::string>> raw_entry_names(std::string_view archive);

}  // namespace korva::hotupdate
