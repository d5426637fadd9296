#pragma once
// Turning a zip entry's name into a relative path that stays inside the staging folder.
#include <optional>
#include <string>
#include <string_view>

namespace korva::hotupdate {

// The relative path ("/"-separated) at which the entry is written, or nothing when the
// entry is to be skipped:
//  - a name holding a NUL byte, an absolute name ("/..."), or one with a drive or root
//    prefix ("C:...", "\...") is skipped;
//  - empty and "." components are dropped;
//  - ".." components are kept as written (a/../b.txt creates the folder a on the way) but
//    a ".." that would climb above the top of the archive skips the whole entry;
//  - only "/" separates components; "\" is an ordinary character of a name.
// An empty result means the entry names the top of the archive itself.
std::optional<std::string> safe_entry_path(std::string_view name);

// Entries whose name ends with "/" or "\" are folders.
bool names_directory(std::string_view name);

}  // namespace korva::hotupdate
