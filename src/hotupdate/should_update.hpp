#pragma once
#include <string_view>

#include "hotupdate/manifest.hpp"

namespace korva::hotupdate {

// True when the offered package is to be installed: its version is newer than `current`
// (the interface being served), and this application is at least `min_app_version` when
// both that and `app_version` read as semantic versions (leading "v"s dropped). A
// `min_app_version` that is absent or unreadable does not hold the package back.
bool should_update(const FrontendManifest& manifest, std::string_view current,
                   std::string_view app_version);

}  // namespace korva::hotupdate
