#pragma once
// The ordering of interface versions, shared by the start-up choice of source and the
// update check.
#include <string_view>

namespace korva::frontend {

// True when version text `a` is newer than version text `b`.
//
// Leading "v"s are dropped and both are read as semantic versions (MAJOR.MINOR.PATCH,
// optional "-pre.release" and "+build.meta"); when both parse they are ordered by semantic
// precedence, then by build metadata part by part. When either does not parse (for example
// the 12-digit build stamps of the interface) the texts as given are compared byte by byte,
// a longer text ranking higher on a common prefix.
bool is_newer(std::string_view a, std::string_view b);

// True when `text`, after every leading "v" is removed, is a semantic version by the rules
// above.
bool is_semantic_version(std::string_view text);

}  // namespace korva::frontend
