#pragma once
// The minisign public key that signs client builds, fixed at build time (CMake cache variable
// KORVA_UPDATER_PUBKEY): the base64 text of the minisign public-key file.
#include <string_view>

namespace korva::selfupdate {

std::string_view builtin_public_key();

}  // namespace korva::selfupdate
