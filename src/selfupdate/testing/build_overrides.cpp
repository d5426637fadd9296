// Compiled into shells built for tests: their version and the public key their updates must be
// signed with replace the build's defaults (the library's own definitions are then not linked).
#include "app/build_version.hpp"
#include "selfupdate/public_key.hpp"

#if !defined(KORVA_TEST_VERSION) || !defined(KORVA_TEST_PUBKEY)
#error "KORVA_TEST_VERSION and KORVA_TEST_PUBKEY must be defined"
#endif

namespace korva::app {
std::string build_version() { return KORVA_TEST_VERSION; }
}  // namespace korva::app

namespace korva::selfupdate {
std::string_view builtin_public_key() { return KORVA_TEST_PUBKEY; }
}  // namespace korva::selfupdate
