/*
 * Returns the version text compiled in through KORVA_APP_VERSION.
 */
#include "app/build_version.hpp"

namespace korva::app {

std::string build_version() { return KORVA_APP_VERSION; }

}  // namespace korva::app
