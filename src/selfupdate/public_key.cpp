/*
 * Returns the key text the build defines as KORVA_UPDATER_PUBKEY; building without that definition
 * stops with an error.
 */
#include "selfupdate/public_key.hpp"

#ifndef KORVA_UPDATER_PUBKEY
#error "KORVA_UPDATER_PUBKEY must be defined by the build"
#endif

namespace korva::selfupdate {

std::string_view builtin_public_key() { return KORVA_UPDATER_PUBKEY; }

}  // namespace korva::selfupdate
