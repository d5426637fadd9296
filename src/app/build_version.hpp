#pragma once
// The shell's version, fixed at build time (CMake cache variable KORVA_APP_VERSION).
#include <string>

namespace korva::app {

std::string build_version();

}  // namespace korva::app
